// The value freezer: a process-wide table of values that a background thread keeps writing.
#pragma once

#include "records/records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory {

// The four operations on the process-wide table (created with its thread on first use),
// writing through the system's process access.
void freeze_value_int32(std::string id, std::uint32_t pid, std::uint64_t address, std::int32_t value);
void freeze_value_float(std::string id, std::uint32_t pid, std::uint64_t address, float value);
// True if an entry with that id was removed.
bool unfreeze_value(std::string_view id);
std::vector<records::FrozenValue> list_frozen();

} // namespace pv::memory
