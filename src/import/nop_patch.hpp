// Sizes the no-operation patch of an imported script cheat to whole instructions.
#pragma once

#include "memory/aob.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pv::import {

enum class CodeWidth { Bits64, Bits32 };

// The length of the fewest whole instructions at the start of `pattern` that cover at least five
// bytes, wildcards read as 00. None when an instruction cannot be decoded, a wildcard falls
// outside a displacement or an immediate, or the pattern ends before five bytes are covered.
std::optional<std::size_t> covering_instructions_length(const memory::BytePattern& pattern, CodeWidth width);

// "90" once for each byte of the instructions that the patch of a cheat found by `aob` replaces,
// joined by blanks; none when `aob` is no readable pattern or its 64-bit and 32-bit decodings do
// not end those instructions at the same length.
std::optional<std::string> nop_patch_for_pattern(std::string_view aob);

} // namespace pv::import
