// The value scanner's pure parts: each data type's equality test and the compare loops over a buffer.
#pragma once

#include "records/records.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pv::memory::scan {

// Positions are tested at multiples of this step: the width, capped at 4 bytes.
constexpr std::size_t scan_step(records::DataType type) {
    const std::size_t width = records::data_type_width(type);
    return width < 4 ? width : 4;
}

// One data type's equality test against one target, reduced to what the loops compare.
// Integer types match the stored integers in [low, high]: the rounded target for the narrow
// types, and for Int64 every integer whose conversion to a 64-bit float is the rounded target.
struct Target {
    records::DataType type = records::DataType::Int32;
    bool possible = false; // false when no stored value of this type can equal the target
    std::int64_t low = 0;
    std::int64_t high = -1;
    float float_target = 0;
    double double_target = 0;
    // Int64, and Double where it can: the matching values' bit patterns, as unsigned numbers,
    // are exactly those in [pattern_low, pattern_high].
    bool pattern_interval = false;
    std::uint64_t pattern_low = 0;
    std::uint64_t pattern_high = 0;
};

// Builds the test for `target` read as `type`. Never fails; a target that nothing can equal
// (not finite, out of the type's range, Byte below 0) gives possible == false.
Target make_target(records::DataType type, double target);

// The value of the width(type) little-endian bytes at `bytes`, as a 64-bit float.
double decode_value(records::DataType type, const std::uint8_t* bytes);

// Whether the width(target.type) bytes at `bytes` hold a value equal to the target.
bool matches_target(const Target& target, const std::uint8_t* bytes);

// Tests every position p = 0, step, 2 * step, ... with p + width <= bytes.size(). Appends the
// first hits to `out` (address base + p, ascending) until `out` holds `keep` matches, and
// answers the number of all hits in the buffer.
std::uint64_t scan_window(std::span<const std::uint8_t> bytes, std::uint64_t base, const Target& target,
                          std::size_t keep, std::vector<records::MemoryMatch>& out);

// A float target converted to 32 bits with rounding to nearest, defined for every double.
float to_float_nearest(double value);

} // namespace pv::memory::scan
