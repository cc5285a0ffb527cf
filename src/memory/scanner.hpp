// The value scanner: first, next and wizard scans over a target's memory.
#pragma once

#include "memory/process.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pv::memory {

// Scans every writable region of `pid` for `target` read as `type`. A process that does not
// exist gives an empty result with zero counts; one whose memory may not be read gives the
// error text of unreadable_memory_error, and one that has exited, or ends while it is scanned,
// the error texts of ScannedProcess.
Result<records::ScanResult> first_scan(const ProcessAccess& access, std::uint32_t pid, double target,
                                       records::DataType type);

// Rereads each candidate and keeps those that meet `condition` (with val1/val2 where it takes
// them). Unreadable candidates are dropped.
records::ScanResult next_scan(const ProcessAccess& access, std::uint32_t pid,
                              std::span<const records::MemoryMatch> current, std::string_view condition,
                              std::optional<double> val1, std::optional<double> val2);

// Three first scans (Int32, Float, Int64), each cut to 10,000, joined in that order; the error
// text of the first scan that fails.
Result<std::vector<records::MemoryMatch>> wizard_first_scan(const ProcessAccess& access, std::uint32_t pid,
                                                            double target);

// A next scan with the wizard's condition words.
std::vector<records::MemoryMatch> wizard_next_scan(const ProcessAccess& access, std::uint32_t pid,
                                                   std::span<const records::MemoryMatch> current,
                                                   std::string_view condition,
                                                   std::optional<double> exact_val);

} // namespace pv::memory
