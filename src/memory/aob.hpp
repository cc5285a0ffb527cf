// The byte-pattern engine: find, generate, apply and revert byte patterns in a target's code.
#pragma once

#include "memory/process.hpp"
#include "records/records.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory {

// Addresses of every match of `pattern` in the executable regions of `pid`, ascending.
// An invalid pattern or an unreadable process gives an empty list.
std::vector<std::uint64_t> scan_aob(const ProcessAccess& access, std::uint32_t pid, std::string_view pattern);

// A pattern text for the bytes at `address`; none when nothing could be read.
std::optional<std::string> generate_aob(const ProcessAccess& access, std::uint32_t pid, std::uint64_t address,
                                        std::uint64_t size);

// Writes `patch_hex` at the first match of `aob`; none on any failure.
std::optional<records::PatchRecord> apply_aob_patch(const ProcessAccess& access, std::uint32_t pid,
                                                    std::string_view aob, std::string_view patch_hex);

// Writes the record's original bytes back at its address; the write's result.
bool revert_aob_patch(const ProcessAccess& access, std::uint32_t pid, const records::PatchRecord& record);

} // namespace pv::memory
