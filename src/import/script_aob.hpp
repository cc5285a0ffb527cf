// Finds the byte pattern of an Auto Assembler script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv::import {

// The byte list (at least two bytes or wildcards) of the first aobscan, aobscanmodule or
// aobscanregion call in `script` that has one, trimmed of white space; rewritten into spaced
// byte pairs and "??" wildcards when only that form is one the byte-pattern engine can read.
// Calls inside comments ("//" to the end of the line, "{ ... }", "(* ... *)") are not read.
// None when no call has a byte list.
std::optional<std::string> find_script_aob(std::string_view script);

} // namespace pv::import
