// The byte-pattern engine: find, generate, apply and revert byte patterns in a target's code.
#pragma once

#include "memory/process.hpp"
#include "records/records.hpp"
#include "records/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory {

// A parsed pattern: at each position either a byte that must match (mask true) or a wildcard
// (mask false, byte 0). Never empty.
struct BytePattern {
    std::vector<std::uint8_t> bytes;
    std::vector<bool> mask;

    std::size_t size() const { return bytes.size(); }
    friend bool operator==(const BytePattern&, const BytePattern&) = default;
};

// Tokens separated by Unicode white space: "?" or "??" for a wildcard, otherwise one byte in
// hexadecimal (optional "+", leading zeros allowed, at most FF). None when any token is
// invalid or there is no token at all.
std::optional<BytePattern> parse_aob_pattern(std::string_view text);

// The same byte tokens without wildcards. An empty or blank text is a valid empty patch; none
// when any token is invalid.
std::optional<std::vector<std::uint8_t>> parse_patch_hex(std::string_view text);

// A scan keeps at most this many hits (the lowest addresses), so that a pattern of wildcards
// over a large process cannot exhaust memory.
inline constexpr std::size_t max_aob_hits = 1'000'000;

struct PatternScanLimits {
    // Regions are read and searched in windows of this many bytes (rounded up to whole read
    // pieces and to the pattern's length), overlapping by the pattern's length minus one.
    std::uint64_t window_size = 1024 * 1024;
    std::size_t max_hits = max_aob_hits;
};

// Every start of `pattern` in the executable regions among `regions` (ascending, non
// overlapping), in region order; overlapping matches are all reported. A region is searched
// only as far as one whole read of it would reach (unreadable regions give nothing). Keeps the
// first `limits.max_hits` hits. Runs on the shared worker pool and waits for it.
std::vector<std::uint64_t> scan_regions_for_pattern(const ProcessAccess& access,
                                                    std::span<const MemoryRegion> regions,
                                                    std::uint32_t pid, const BytePattern& pattern,
                                                    const PatternScanLimits& limits = {});

// Addresses of every match of `pattern` in the executable regions of `pid`, ascending, at most
// max_aob_hits of them. An invalid pattern or a process that does not exist gives an empty
// list; a process whose memory may not be read gives the error text of unreadable_memory_error,
// and one that has exited, or ends while it is scanned, the error texts of ScannedProcess.
Result<std::vector<std::uint64_t>> scan_aob(const ProcessAccess& access, std::uint32_t pid, std::string_view pattern);

// A pattern text for the bytes at `address` (indices 3 to 6 holding 00 or 80..FF become "??");
// none when nothing could be read.
std::optional<std::string> generate_aob(const ProcessAccess& access, std::uint32_t pid, std::uint64_t address,
                                        std::uint64_t size);

// Writes `patch_hex` at the first match of `aob`; none on any failure (no match, invalid or
// empty patch, unreadable or unwritable address), in which case nothing was written.
std::optional<records::PatchRecord> apply_aob_patch(const ProcessAccess& access, std::uint32_t pid,
                                                    std::string_view aob, std::string_view patch_hex);

// Writes the record's original bytes back at its address; the write's result.
bool revert_aob_patch(const ProcessAccess& access, std::uint32_t pid, const records::PatchRecord& record);

} // namespace pv::memory
