// The value freezer: a process-wide table of values that a background thread keeps writing.
#pragma once

#include "memory/process.hpp"
#include "records/records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory {

// The four operations on the process-wide table (created with its thread on first use). A
// freeze writes through `access`, and so does the writer for that entry: `access` must outlive
// the entry (until it is unfrozen or replaced).
void freeze_value_int32(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                        std::int32_t value);
void freeze_value_float(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                        float value);
// True if an entry with that id was removed.
bool unfreeze_value(std::string_view id);
std::vector<records::FrozenValue> list_frozen();

} // namespace pv::memory
