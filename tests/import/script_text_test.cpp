/*
 * Checks without_comments, which gives the script text with each comment replaced by one blank or,
 * when the comment holds line breaks, by exactly those breaks, so every line keeps its place.
 * Quoted strings and the "(*)" argument shield comment marks. Between a {$lua} or {$luacode(...)}
 * directive and {$asm}, only Lua's own comments are taken out.
 */
#include "import/script_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pv::import {
namespace {

TEST(WithoutComments, CommentsBecomeABlankOrTheirLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"a // note\nb", "a  \nb"},
        {"a {x} b", "a   b"},
        {"a {x\r\ny} b", "a \r\n b"},
        {"a /* x\n\ny */ b", "a \n\n b"},
        {"a (* x\ny *) b", "a \n b"},
        {"a { unclosed\nb", "a \n"},
        // Marks that open no comment.
        {"unregistersymbol(*)\nb", "unregistersymbol(*)\nb"},
        {"db '{',0 // x", "db '{',0  "},
        {"db \"//\" {x}", "db \"//\"  "},
        {"db 'a\n{x}b", "db 'a\n b"},
        // Lua text keeps its tables, strings and directives and loses its own comments only.
        {"{$lua}\nt = {1} -- c\n{$asm}\n{c}", "{$lua}\nt = {1}  \n{$asm}\n "},
        {"{$Lua}\nx = 7 // 2 /* y */", "{$Lua}\nx = 7 // 2 /* y */"},
        {"{$lua}\n--[==[ a ]] b\n]==] c", "{$lua}\n\n c"},
        {"{$lua}\ns = \"\\\" --\" .. [[ -- ]]", "{$lua}\ns = \"\\\" --\" .. [[ -- ]]"},
        {"{$luacode(x=eax)}\n-- c\n{$ASM}\n// d", "{$luacode(x=eax)}\n \n{$ASM}\n "},
    };
    for (const auto& [script, code] : cases) {
        SCOPED_TRACE(script);
        EXPECT_EQ(without_comments(script), code);
    }
}

} // namespace
} // namespace pv::import
