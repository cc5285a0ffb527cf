// Reads an Auto Assembler script as its assembler does: comments out, Lua blocks kept apart.
#pragma once

#include <string>
#include <string_view>

namespace pv::import {

// The directive that starts a Lua block, as `without_comments` keeps it (in any case).
inline constexpr std::string_view lua_block_start = "{$lua";

// `script` with its comments taken out. Assembler text: the rest of a line from "//", and
// "/* ... */", "{ ... }" and "(* ... *)" blocks; an unclosed block runs to the end, "(*)" is no
// comment, and a quoted string on one line hides the marks inside it. Lua text, from "{$lua}"
// (or "{$luacode ...}") to "{$asm}": "--" to the end of the line and "--[[ ... ]]" blocks, while
// quoted and long-bracket strings and "{ ... }" tables stay. The two directives themselves stay.
// A comment becomes one blank, or the line breaks it held, so that lines keep their places.
std::string without_comments(std::string_view script);

} // namespace pv::import
