// Finds the byte pattern of an Auto Assembler script and reads pattern text into bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::import {

// A byte pattern: the byte at each position (0 at a wildcard) and whether it must match.
struct PatternBytes {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> mask;
};

// Pattern text as the byte-pattern engine reads it: tokens split at Unicode white space, "?" or
// "??" a wildcard, any other token one byte in hexadecimal ("+" allowed in front, at most FF).
// None when a token is invalid or there is none.
std::optional<PatternBytes> read_byte_pattern(std::string_view text);

// The byte list of the first aobscan, aobscanmodule or aobscanregion call in `script` that has
// one, trimmed of white space; rewritten into spaced byte pairs and "??" wildcards when only that
// form is one the byte-pattern engine can read. None when no call has a byte list.
std::optional<std::string> find_script_aob(std::string_view script);

} // namespace pv::import
