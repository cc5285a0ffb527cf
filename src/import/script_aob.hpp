// Finds the byte pattern of an Auto Assembler script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pv::import {

// A pattern-scan call: the symbol it defines at the pattern's first hit, and its byte list.
struct PatternScan {
    std::string symbol;
    std::string aob;
    friend bool operator==(const PatternScan&, const PatternScan&) = default;
};

// The first aobscan, aobscanmodule or aobscanregion call in `script` that has a byte list (at
// least two bytes or wildcards): for aobscanregion its fourth argument, else its last argument
// from the second on that is one; trimmed of white space. The list is rewritten into spaced
// byte pairs and "??" wildcards when only that form is one the byte-pattern engine can read; a
// token spelled with "?", "*", "x" or "X" alone is one wildcard. Calls inside comments (as
// `without_comments` takes them out) are not read. None when no call has a byte list, or when
// the first list holds a half-byte wildcard ("5?"), which no pattern of the engine can match.
std::optional<PatternScan> find_pattern_scan(std::string_view script);

} // namespace pv::import
