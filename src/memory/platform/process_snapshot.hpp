// The process list made from a system process snapshot: which entries are kept, their order and
// the decoding of UTF-16 names. Plain data in and out, so it can be tested without the system.
#pragma once

#include "records/records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory::snapshot {

// One entry of a process snapshot, its name decoded and its working set already measured.
struct Entry {
    std::uint32_t pid = 0;
    std::string name;
    std::uint64_t memory_mb = 0;
};

// The listed processes among `entries`: ids up to 4 (the idle and system processes) and
// entries with an empty name are left out; `title` is a copy of the name. Sorted by
// memory_mb, largest first; entries with equal memory_mb keep their snapshot order. Never fails.
std::vector<records::ProcessInfo> process_list(std::vector<Entry> entries);

// `units` as UTF-8; each unpaired surrogate becomes U+FFFD. Never fails.
std::string utf8_from_utf16(std::u16string_view units);

} // namespace pv::memory::snapshot
