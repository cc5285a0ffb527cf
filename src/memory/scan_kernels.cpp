#include "memory/scan_kernels.hpp"

#include <cmath>
#include <cstring>
#include <limits>

// The compare loops are built twice, for AVX2 and for the baseline, and the loader picks one.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define PV_SCAN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PV_SCAN_CLONES
#endif

namespace pv::memory::scan {
namespace {

using records::DataType;
using records::MemoryMatch;

// The 32-bit float nearest to 0.01, used in 32-bit arithmetic; the 64-bit float nearest 0.0001.
constexpr float float_tolerance = 0.01f;
constexpr double double_tolerance = 0.0001;

template <typename T>
inline T load(const std::uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Each predicate tests one stored value of its element type; all are exact IEEE or integer
// operations, so the loops vectorise without relaxed floating-point rules. A stored NaN or
// infinity fails the float tests by themselves: |NaN - t| and |inf - t| are never below a
// finite tolerance.
struct EqualInt32 {
    using Element = std::int32_t;
    std::int32_t value;
    bool operator()(std::int32_t v) const { return v == value; }
};
struct EqualInt16 {
    using Element = std::int16_t;
    std::int16_t value;
    bool operator()(std::int16_t v) const { return v == value; }
};
struct EqualByte {
    using Element = std::uint8_t;
    std::uint8_t value;
    bool operator()(std::uint8_t v) const { return v == value; }
};
struct InInt64Range {
    using Element = std::int64_t;
    std::uint64_t low;
    std::uint64_t span;
    bool operator()(std::int64_t v) const { return static_cast<std::uint64_t>(v) - low <= span; }
};
struct NearFloat {
    using Element = float;
    float value;
    bool operator()(float v) const { return std::fabs(v - value) < float_tolerance; }
};
struct NearDouble {
    using Element = double;
    double value;
    bool operator()(double v) const { return std::fabs(v - value) < double_tolerance; }
};

// Counts the hits among `n` elements laid out back to back from `p`.
template <typename Pred>
[[gnu::always_inline]] inline std::uint32_t count_run(const std::uint8_t* p, std::size_t n, Pred pred) {
    using Element = typename Pred::Element;
    std::uint32_t hits = 0;
    for (std::size_t i = 0; i < n; ++i) hits += pred(load<Element>(p + i * sizeof(Element))) ? 1u : 0u;
    return hits;
}

// Positions per block: the loops count a block first and look for the hits' offsets only in
// blocks that have some, since most blocks have none.
constexpr std::size_t block_positions = 256;

template <typename Pred, std::size_t Step>
[[gnu::always_inline]] inline std::uint64_t scan_positions(const std::uint8_t* data, std::size_t positions,
                                                           Pred pred, DataType type, std::uint64_t base,
                                                           std::size_t keep, std::vector<MemoryMatch>& out) {
    using Element = typename Pred::Element;
    std::uint64_t total = 0;
    for (std::size_t first = 0; first < positions; first += block_positions) {
        const std::size_t n = positions - first < block_positions ? positions - first : block_positions;
        const std::uint8_t* block = data + first * Step;
        std::uint32_t hits;
        if constexpr (Step == sizeof(Element)) {
            hits = count_run(block, n, pred);
        } else {
            // 8-byte values at 4-byte steps: the even and the odd positions are two runs of
            // back-to-back values, 4 bytes apart (block_positions is even, so runs line up).
            static_assert(sizeof(Element) == 2 * Step && block_positions % 2 == 0);
            hits = count_run(block, (n + 1) / 2, pred) + count_run(block + Step, n / 2, pred);
        }
        if (hits != 0 && out.size() < keep) {
            for (std::size_t i = 0; i < n && out.size() < keep; ++i) {
                const Element v = load<Element>(block + i * Step);
                if (pred(v)) {
                    const double value = static_cast<double>(v);
                    out.push_back({base + (first + i) * Step, value, value, type});
                }
            }
        }
        total += hits;
    }
    return total;
}

std::size_t position_count(std::size_t bytes, std::size_t width, std::size_t step) {
    return bytes < width ? 0 : (bytes - width) / step + 1;
}

PV_SCAN_CLONES std::uint64_t scan_int32(const std::uint8_t* data, std::size_t size, EqualInt32 pred,
                                        std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) {
    return scan_positions<EqualInt32, 4>(data, position_count(size, 4, 4), pred, DataType::Int32, base, keep, out);
}
PV_SCAN_CLONES std::uint64_t scan_int16(const std::uint8_t* data, std::size_t size, EqualInt16 pred,
                                        std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) {
    return scan_positions<EqualInt16, 2>(data, position_count(size, 2, 2), pred, DataType::Int16, base, keep, out);
}
PV_SCAN_CLONES std::uint64_t scan_byte(const std::uint8_t* data, std::size_t size, EqualByte pred,
                                       std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) {
    return scan_positions<EqualByte, 1>(data, position_count(size, 1, 1), pred, DataType::Byte, base, keep, out);
}
PV_SCAN_CLONES std::uint64_t scan_int64(const std::uint8_t* data, std::size_t size, InInt64Range pred,
                                        std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) {
    return scan_positions<InInt64Range, 4>(data, position_count(size, 8, 4), pred, DataType::Int64, base, keep,
                                           out);
}
PV_SCAN_CLONES std::uint64_t scan_float(const std::uint8_t* data, std::size_t size, NearFloat pred,
                                        std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) {
    return scan_positions<NearFloat, 4>(data, position_count(size, 4, 4), pred, DataType::Float, base, keep, out);
}
PV_SCAN_CLONES std::uint64_t scan_double(const std::uint8_t* data, std::size_t size, NearDouble pred,
                                         std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) {
    return scan_positions<NearDouble, 4>(data, position_count(size, 8, 4), pred, DataType::Double, base, keep,
                                         out);
}

// round() with halves away from zero, as std::round does.
double round_half_away(double value) { return std::round(value); }

// The range of integers in [min, max] equal to the rounded target; none for a target outside it.
void set_integer_range(Target& target, double rounded, double min, double max) {
    if (!(rounded >= min && rounded <= max)) return;
    target.possible = true;
    target.low = target.high = static_cast<std::int64_t>(rounded);
}

// Every 64-bit integer whose conversion to a 64-bit float is `rounded` (one integer up to 2^53,
// up to 2,049 beyond).
void set_int64_range(Target& target, double rounded) {
    constexpr double two_63 = 9223372036854775808.0;
    if (!(rounded >= -two_63 && rounded <= two_63)) return;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t start = rounded == two_63 ? max : static_cast<std::int64_t>(rounded);
    std::int64_t low = start;
    std::int64_t high = start;
    while (low > min && static_cast<double>(low - 1) == rounded) --low;
    while (high < max && static_cast<double>(high + 1) == rounded) ++high;
    target.possible = true;
    target.low = low;
    target.high = high;
}

} // namespace

float to_float_nearest(double value) {
    constexpr double max = std::numeric_limits<float>::max();
    // Halfway between the largest float and 2^128: from here on the value rounds to infinity.
    constexpr double overflow = max + 0x1p103;
    if (value >= overflow) return std::numeric_limits<float>::infinity();
    if (value <= -overflow) return -std::numeric_limits<float>::infinity();
    if (value > max) return std::numeric_limits<float>::max();
    if (value < -max) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

Target make_target(DataType type, double target) {
    Target t;
    t.type = type;
    switch (type) {
    case DataType::Int32:
        set_integer_range(t, round_half_away(target), std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
        break;
    case DataType::Int16:
        set_integer_range(t, round_half_away(target), std::numeric_limits<std::int16_t>::min(),
                          std::numeric_limits<std::int16_t>::max());
        break;
    case DataType::Byte: set_integer_range(t, round_half_away(target), 0, 255); break;
    case DataType::Int64: set_int64_range(t, round_half_away(target)); break;
    case DataType::Float:
        t.float_target = to_float_nearest(target);
        t.possible = std::isfinite(t.float_target);
        break;
    case DataType::Double:
        t.double_target = target;
        t.possible = std::isfinite(target);
        break;
    }
    return t;
}

double decode_value(DataType type, const std::uint8_t* bytes) {
    switch (type) {
    case DataType::Int32: return load<std::int32_t>(bytes);
    case DataType::Int64: return static_cast<double>(load<std::int64_t>(bytes));
    case DataType::Float: return static_cast<double>(load<float>(bytes));
    case DataType::Double: return load<double>(bytes);
    case DataType::Int16: return load<std::int16_t>(bytes);
    case DataType::Byte: return bytes[0];
    }
    return 0;
}

bool matches_target(const Target& target, const std::uint8_t* bytes) {
    if (!target.possible) return false;
    switch (target.type) {
    case DataType::Int32: return load<std::int32_t>(bytes) == target.low;
    case DataType::Int16: return load<std::int16_t>(bytes) == target.low;
    case DataType::Byte: return bytes[0] == target.low;
    case DataType::Int64: {
        const std::int64_t v = load<std::int64_t>(bytes);
        return v >= target.low && v <= target.high;
    }
    case DataType::Float: return NearFloat{target.float_target}(load<float>(bytes));
    case DataType::Double: return NearDouble{target.double_target}(load<double>(bytes));
    }
    return false;
}

std::uint64_t scan_window(std::span<const std::uint8_t> bytes, std::uint64_t base, const Target& target,
                          std::size_t keep, std::vector<MemoryMatch>& out) {
    if (!target.possible) return 0;
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    switch (target.type) {
    case DataType::Int32:
        return scan_int32(data, size, {static_cast<std::int32_t>(target.low)}, base, keep, out);
    case DataType::Int16:
        return scan_int16(data, size, {static_cast<std::int16_t>(target.low)}, base, keep, out);
    case DataType::Byte:
        return scan_byte(data, size, {static_cast<std::uint8_t>(target.low)}, base, keep, out);
    case DataType::Int64:
        return scan_int64(data, size,
                          {static_cast<std::uint64_t>(target.low),
                           static_cast<std::uint64_t>(target.high) - static_cast<std::uint64_t>(target.low)},
                          base, keep, out);
    case DataType::Float: return scan_float(data, size, {target.float_target}, base, keep, out);
    case DataType::Double: return scan_double(data, size, {target.double_target}, base, keep, out);
    }
    return 0;
}

} // namespace pv::memory::scan
