#include "import/script_aob.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

namespace pv::import {
namespace {

struct AobCase {
    const char* script;
    std::optional<std::string> aob;
};

void expect_aobs(std::span<const AobCase> cases) {
    for (const AobCase& c : cases) {
        SCOPED_TRACE(c.script);
        const std::optional<PatternScan> scan = find_pattern_scan(c.script);
        EXPECT_EQ(scan ? std::optional<std::string>(scan->aob) : std::nullopt, c.aob);
    }
}

TEST(FindScriptAob, TakesTheByteListOfTheFirstCallThatHasOne) {
    const AobCase cases[] = {
        {"aobscan(INJECT, 48 8B ?? 05 )", "48 8B ?? 05"},
        {"AOBSCANMODULE(x, 90 90)", "90 90"},
        {"aobscanmodule(x,m,90 90)", "90 90"},
        {"aobscanmodule(INJECTION_ALL_ITEMS,nw.dll,8B 44 B8 07 8B 4D DC) // should be unique",
         "8B 44 B8 07 8B 4D DC"},
        {"aobscanregion(name, 00400000, 7FFFFFFF, 90 ?? 90)", "90 ?? 90"},
        {"aobscanregion(NAME, 00400000, 7FFFFFFF, 8B 46 20 xx 8B)", "8B 46 20 ?? 8B"},
        {"aobscanregion(NAME, 00400000, 7FFFFFFF)\naobscan(y, 91 91)", "91 91"},
        {"aobscan(cheat1_entry,55 8B EC 57,\"+W+X\")", "55 8B EC 57"},
        // A module name that is spelled in hexadecimal digits is still not the last byte list.
        {"aobscanmodule(x, cafe, 90 91)", "90 91"},
        {"aobscan (x,\n  48 8B\r\n  05\n)", "48 8B\r\n  05"},
        {"aobscan(x, )", ""},
        {"aobscan(x, 90 90)\naobscan(y, 91 91)", "90 90"},
        {"aobscanmodule(x, game.exe)\naobscan(y, 91 91)", "91 91"},
        {"aobscanregion(x, game.exe+(10), game.exe+20, 90 90)", "90 90"},
        // Case folds as Unicode folds it, and Unicode white space counts as white space.
        {"AobScan\u00A0(x,\u00A048 8B\u2003)", "48 8B"},
        {"aob\u017Fcan(x, 90 90)", "90 90"},
        // A call inside another's argument is a call of its own; an unclosed one gives nothing.
        {"aobscan(x, aobscan(y, 90 91))", "90 91"},
        {"aobscanmodule(x, (m), 92 93)", "92 93"},
        {"aobscan(x, 90 90\naobscan(y, 91 92)", "91 92"},
        {"aobscan(x,)", std::nullopt},
        {"aobscan(x, 90 90", std::nullopt},
        {"aobscanmodule(x, game.exe, \"+W\")", std::nullopt},
        {"alloc(newmem,$1000)\nnewmem:\n  jmp return", std::nullopt},
        {"", std::nullopt},
    };
    expect_aobs(cases);
}

TEST(FindScriptAob, ALoneNumberIsNoByteList) {
    const AobCase cases[] = {
        // The result index after a quoted pattern, and a single byte, are no patterns.
        {"lua_aobscan(moduleName,\"8D 4A FA 48\",1)", std::nullopt},
        {"aobscan(x, 90)", std::nullopt},
        {"aobscanmodule(x, game.exe, 7)", std::nullopt},
        {"aobscanmodule(x, m, 90 90, 1)", "90 90"},
        // Two bytes, however they are written, are a byte list.
        {"aobscan(x, 9090)", "90 90"},
        {"aobscan(x, ?? 90)", "?? 90"},
        {"aobscan(x, * *)", "?? ??"},
        // A single digit counts as no byte, yet stands in a list of others as written.
        {"aobscan(x, 9 90)", std::nullopt},
        {"aobscan(x, 9 90 91)", "9 90 91"},
    };
    expect_aobs(cases);
}

TEST(FindScriptAob, CallsInsideCommentsAreNotRead) {
    const AobCase cases[] = {
        {"//aobScan(old, 90 90)\naobscan(live, 91 91)", "91 91"},
        {"aobscan(x, 48 8B) // aobscan(y, 91 91)", "48 8B"},
        {"{ aobScanRegion(old, 0, 1000, 90 90) }\naobscanmodule(live, m, 92 92)", "92 92"},
        {"(* aobscan(old, 90 90) *) aobscan(live, 93 93)", "93 93"},
        {"{ unclosed\naobscan(x, 90 90)", std::nullopt},
        {"(* unclosed\naobscan(x, 90 90)", std::nullopt},
        {"//aobscanmodule(x, m, 90 90)\n//aobscan(y, 91 91)", std::nullopt},
        // Each kind of comment holds the others' marks as text.
        {"// { \naobscan(x, 90 91) }", "90 91"},
        {"{ // } aobscan(x, 90 92)", "90 92"},
        // A comment inside the byte list counts as a blank between its bytes.
        {"aobscan(x, 48 8B{skip}05 //tail\n)", "48 8B 05"},
        {"aobscan(x, 48 8B {this is no byte list} 05)", "48 8B   05"},
        // Line breaks of either kind end a line comment.
        {"// aobscan(a, 90 90)\raobscan(b, 94 94)", "94 94"},
        {"/* aobscan(old, 90 90) */ aobscan(live, 95 95)", "95 95"},
        {"/*\r\naobscan(old, 90 90)\r\n*/\r\naobscan(live, 95 96)", "95 96"},
        {"/* unclosed\naobscan(x, 90 90)", std::nullopt},
        // Marks inside a quoted string or a "(*)" argument open no comment.
        {"db '{',0\naobscan(x, 96 96)", "96 96"},
        {"db \"{\"\naobscan(x, 96 97)", "96 97"},
        {"unregistersymbol(*)\naobscan(x, 97 97)", "97 97"},
    };
    expect_aobs(cases);
}

TEST(FindScriptAob, LuaBlocksHaveLuaComments) {
    const AobCase cases[] = {
        {"{$lua}\n-- aobscan(old, 90 90)\n{$asm}\naobscan(live, 91 91)", "91 91"},
        {"{$lua}\n--[[ aobscan(old, 90 90) ]]\n{$asm}\naobscan(live, 91 92)", "91 92"},
        {"{$lua}\n--[==[ ]] aobscan(old, 90 90) ]==]\n{$asm}\naobscan(live, 91 93)", "91 93"},
        // A Lua table is no comment, and the script that Lua assembles is live.
        {"{$LUA}\nlocal t = { autoAssemble([[\n  aobscan(live, 92 92)\n]]) }\n{$ASM}", "92 92"},
        {"{$lua}\nprint('--') autoAssemble('aobscan(live, 92 93)')", "92 93"},
        {"{$lua}\nlocal n = 7 // 2 autoAssemble(\"aobscan(live, 92 94)\")", "92 94"},
        // After the block, braces are comments again.
        {"{$lua}\n{$asm}\n{ aobscan(old, 90 90) }\naobscan(live, 93 93)", "93 93"},
    };
    expect_aobs(cases);
}

TEST(FindScriptAob, HalfByteWildcardsGiveNoPattern) {
    const AobCase cases[] = {
        {"aobscan(x, 48 5? 05)", std::nullopt},
        {"aobscan(x, 48 ?C 05)", std::nullopt},
        {"aobscan(x, 4885?C)", std::nullopt},
        {"aobscan(x, 48 F3?0F)", std::nullopt},
        // The first call's pattern is the cheat's; a later one is no stand-in.
        {"aobscan(x, 48 5?)\naobscan(y, 90 90)", std::nullopt},
    };
    expect_aobs(cases);
}

TEST(FindPatternScan, NamesTheSymbolTheCallDefines) {
    const std::pair<const char*, PatternScan> cases[] = {
        {"aobscan(INJECT, 90 90)", {"INJECT", "90 90"}},
        {"aobscanmodule( count_hook ,game.exe, 90 91)", {"count_hook", "90 91"}},
        {"aobscanregion(r, 00400000, 7FFFFFFF, 90 92)", {"r", "90 92"}},
    };
    for (const auto& [script, scan] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(find_pattern_scan(script), scan);
    }
}

TEST(FindScriptAob, WritesPatternsTheEngineCannotReadInItsForm) {
    const AobCase cases[] = {
        {"aobscan(x, F30F116E)", "F3 0F 11 6E"},
        {"aobscan(x, 48 8B * ?)", "48 8B ?? ??"},
        {"aobscan(x, 48**05 F3??0F)", "48 ?? 05 F3 ?? 0F"},
        {"aobscan(x, 4885??0F84????????" ")", "48 85 ?? 0F 84 ?? ?? ?? ??"},
        {"aobscan(x, 4885xx0F)", "48 85 ?? 0F"},
        // Any other spelling of a wildcard token.
        {"aobscan(x, 48 xx 05)", "48 ?? 05"},
        {"aobscan(x, 48 x 05)", "48 ?? 05"},
        {"aobscan(x, 48 XX 05)", "48 ?? 05"},
        {"aobscan(x, 48 ??? 05)", "48 ?? 05"},
        {"aobscan(x, 48 8B 5 *)", "48 8B 5 ??"},
        // Already readable: kept as written.
        {"aobscan(x, 48 8b ? 05 A)", "48 8b ? 05 A"},
        // Neither readable nor made readable by the rewrite: kept as found.
        {"aobscan(x, F30F1)", "F30F1"},
        {"aobscan(x, 48 8B5 90)", "48 8B5 90"},
    };
    expect_aobs(cases);
}

} // namespace
} // namespace pv::import
