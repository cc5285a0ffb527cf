/*
 * Checks enable_patch, which reads the enable part of a script and gives the bytes it writes over
 * the scanned pattern as hex text, or nothing when the write needs the script to run. Each case
 * builds a whole script with script(), finds its pattern scan with find_pattern_scan and hands
 * both to enable_patch through patch_of. The patch starts at the pattern's first byte, so the
 * pattern's own bytes fill the span before the write's offset. A wildcard in that span, or a write
 * outside the pattern, leaves no patch.
 */
#include "import/script_patch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pv::import {
namespace {

// movsxd rax,[rdi+38] | sub eax,esi | mov [rdi+38],eax
constexpr const char* count_pattern = "48 63 47 38 2B C6 89 47 38";

// The pattern given goes into both the aobscanmodule call and the disable part's db line; cases
// that need wildcards or another length pass their own.
std::string script(const std::string& enable, const std::string& pattern = count_pattern) {
    // The disable part also writes the pattern back at INJECT, yet no expected patch holds those
    // bytes, since only the enable part is read.
    return "[ENABLE]\naobscanmodule(INJECT,game.exe," + pattern + ")\nregistersymbol(INJECT)\n" + enable +
           "\n[DISABLE]\nINJECT:\n  db " + pattern + "\nunregistersymbol(INJECT)\n";
}

// The scan is found first because enable_patch needs its symbol name and pattern; a script with no
// scan call gives nothing before enable_patch is reached.
std::optional<std::string> patch_of(const std::string& text) {
    const std::optional<PatternScan> scan = find_pattern_scan(text);
    if (!scan) return std::nullopt;
    return enable_patch(text, *scan);
}

struct PatchCase {
    std::string script;
    // Expected patch text is two-digit upper-case hex bytes separated by one blank, as "DB eb"
    // coming out as "EB" shows, or none when no patch can be made.
    std::optional<std::string> patch;
};

// Worked example: "INJECT+4: db 90 90" on the nine-byte pattern gives 48 63 47 38, the four
// pattern bytes ahead of the write, then 90 90. A bare nop is one 90, and both "nop 3" and "nop
// #3" are three. db lists may be split by blanks or commas, and "inject" matches the symbol in any
// case. Code written into allocated memory, and comments in any of the script's forms, leave the
// patch unchanged.
TEST(EnablePatch, PlainBytesWrittenAtThePatternAreThePatch) {
    const PatchCase cases[] = {
        {script("INJECT+4:\n  db 90 90"), "48 63 47 38 90 90"},
        {script("INJECT:\n  nop 3"), "90 90 90"},
        {script("INJECT+2:\n  nop"), "48 63 90"},
        {script("INJECT+4:\r\n  nop 2\r\n  DB eb"), "48 63 47 38 90 90 EB"},
        {script("INJECT+4:\n  db 90,90, 89"), "48 63 47 38 90 90 89"},
        {script("inject+4: db 90 90"), "48 63 47 38 90 90"},
        {script("INJECT+0:\n  nop #3"), "90 90 90"},
        // The write runs on through a label placed inside it.
        {script("label(keep)\nINJECT+4:\n  db 90\nkeep:\n  db 90\nreturn:"), "48 63 47 38 90 90"},
        // Code written only into memory the script allocates never runs.
        {script("alloc(newmem,$100)\nnewmem:\n  mov eax,1\n  ret\nINJECT+4:\n  db 90 90"), "48 63 47 38 90 90"},
        {script("INJECT+4: // keep the count\n  db 90 90 { 2B C6 }\n// INJECT:\n//  jmp newmem"), "48 63 47 38 90 90"},
        {script("{$STRICT}\nINJECT+4:\n  /* nop 4 */ db 90 90"), "48 63 47 38 90 90"},
        // Wildcards after the write are never written.
        {script("INJECT+8:\n  nop", "48 63 47 38 2B C6 89 47 38 ?? ??"), "48 63 47 38 2B C6 89 47 90"},
    };
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(patch_of(c.script), c.patch);
    }
}

TEST(EnablePatch, AnythingButPlainBytesWithinThePatternGivesNone) {
    const PatchCase cases[] = {
        // A jump to injected code, or any other instruction, needs the script to run.
        {script("alloc(newmem,$100)\nlabel(return)\nnewmem:\n  mov eax,[rdi+38]\n  jmp return\n"
                "INJECT:\n  jmp newmem\n  nop 2\nreturn:"),
         std::nullopt},
        {script("INJECT+4:\n  mov eax,1"), std::nullopt},
        {script("INJECT+4:\n  db 90\n  call INJECT"), std::nullopt},
        {script("INJECT+4:\n  readmem(INJECT,2)"), std::nullopt},
        {script("INJECT+4:\n  db 'ab'"), std::nullopt},
        {script("INJECT+4:\n  db 90 ??"), std::nullopt},
        // Writes at several places.
        {script("INJECT:\n  db 90\nINJECT+4:\n  db 90"), std::nullopt},
        {script("INJECT+4:\n  db 90 90\ngame.exe+100:\n  db 90"), std::nullopt},
        {script("INJECT-4:\n  db 90"), std::nullopt},
        {"aobscan(A, 48 63 47 38)\naobscan(B, 2B C6 89 47)\nA+2:\n  db 90\nB:\n  db 90", std::nullopt},
        {script("mov eax,1\nINJECT:\n  db 90"), std::nullopt},
        // Past the pattern's end, or over one of its wildcards.
        {script("INJECT+8:\n  db 90 90"), std::nullopt},
        {script("INJECT+9:\n  nop"), std::nullopt},
        {script("INJECT:\n  nop FFFFFFFF"), std::nullopt},
        {script("INJECT+3:\n  db 90", "48 ?? 47 38 2B"), std::nullopt},
        {script("INJECT+1:\n  nop 2", "48 63 ?? 38"), std::nullopt},
        // Nothing written at the pattern, or what Lua does.
        {script(""), std::nullopt},
        {script("INJECT+4:\nreturn:"), std::nullopt},
        {script("{$lua}\nwriteBytes(getAddress('INJECT')+4, 0x90)\n{$asm}\nINJECT+4:\n  db 90 90"), std::nullopt},
    };
    for (const PatchCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(patch_of(c.script), c.patch);
    }
}

// A [disable] marker in any case ends the part that counts, so the db after it writes nothing. A
// script with no section markers is read whole, and its db 91 at INJECT gives that one byte.
TEST(EnablePatch, OnlyTheEnablePartCounts) {
    EXPECT_EQ(patch_of("[ENABLE]\naobscan(INJECT, 90 90 90)\n[disable]\nINJECT:\n  db 91"), std::nullopt);
    EXPECT_EQ(patch_of("aobscan(INJECT, 90 90 90)\nINJECT:\n  db 91"), "91");
}

} // namespace
} // namespace pv::import
