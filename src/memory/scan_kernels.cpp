#include "memory/scan_kernels.hpp"

#include <bit>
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

// 8-byte values whose bit pattern, read as an unsigned 64-bit number, lies in [low, high],
// tested as the pair of 4-byte words (lo, hi) at p and p + 4. At 4-byte steps these are two
// back-to-back runs of words one word apart, which vectorise where overlapping 8-byte loads
// do not. SameHigh serves intervals within one high word, SpanHigh the others.
struct SameHigh {
    std::uint32_t high;
    std::uint32_t low_first;
    std::uint32_t low_span;
    bool operator()(std::uint32_t lo, std::uint32_t hi) const {
        return (hi == high) & (lo - low_first <= low_span);
    }
};
struct SpanHigh {
    std::uint32_t first_high;
    std::uint32_t first_low;
    std::uint32_t last_high;
    std::uint32_t last_low;
    bool operator()(std::uint32_t lo, std::uint32_t hi) const {
        const bool inside = hi - first_high - 1u < last_high - first_high - 1u;
        return inside | ((hi == first_high) & (lo >= first_low)) | ((hi == last_high) & (lo <= last_low));
    }
};

// An unsigned integer as wide as the element: counting in lanes of the compare's own width
// keeps the vectorised loop free of widening steps.
template <std::size_t Width> struct LaneOf;
template <> struct LaneOf<1> { using type = std::uint8_t; };
template <> struct LaneOf<2> { using type = std::uint16_t; };
template <> struct LaneOf<4> { using type = std::uint32_t; };
template <> struct LaneOf<8> { using type = std::uint64_t; };

// Counts the hits among `n` elements laid out back to back from `p`, in runs short enough
// that a lane's count cannot overflow.
template <typename Pred>
[[gnu::always_inline]] inline std::uint32_t count_run(const std::uint8_t* p, std::size_t n, Pred pred) {
    using Element = typename Pred::Element;
    using Lane = typename LaneOf<sizeof(Element)>::type;
    constexpr std::size_t run = sizeof(Element) == 1 ? 128 : 4096;
    std::uint32_t hits = 0;
    for (std::size_t first = 0; first < n; first += run) {
        const std::size_t m = n - first < run ? n - first : run;
        const std::uint8_t* q = p + first * sizeof(Element);
        Lane lane_hits = 0;
        for (std::size_t i = 0; i < m; ++i)
            lane_hits = static_cast<Lane>(lane_hits + (pred(load<Element>(q + i * sizeof(Element))) ? 1u : 0u));
        hits += static_cast<std::uint32_t>(lane_hits);
    }
    return hits;
}

template <typename Pred>
[[gnu::always_inline]] inline std::uint32_t count_pairs(const std::uint8_t* p, std::size_t n, Pred pred) {
    std::uint32_t hits = 0;
    for (std::size_t i = 0; i < n; ++i)
        hits += pred(load<std::uint32_t>(p + 4 * i), load<std::uint32_t>(p + 4 * i + 4)) ? 1u : 0u;
    return hits;
}

// How each kind of predicate counts a block of positions and tests one position.
template <typename Pred>
struct Elements { // one value per element, back to back
    static constexpr std::size_t step = sizeof(typename Pred::Element);
    Pred pred;
    std::uint32_t count(const std::uint8_t* block, std::size_t n) const { return count_run(block, n, pred); }
    bool test(const std::uint8_t* at) const { return pred(load<typename Pred::Element>(at)); }
};
template <typename Pred>
struct EvenOdd { // 8-byte values at 4-byte steps: the even and the odd positions as two runs
    static constexpr std::size_t step = 4;
    Pred pred;
    std::uint32_t count(const std::uint8_t* block, std::size_t n) const {
        return count_run(block, (n + 1) / 2, pred) + count_run(block + 4, n / 2, pred);
    }
    bool test(const std::uint8_t* at) const { return pred(load<typename Pred::Element>(at)); }
};
template <typename Pred>
struct Pairs { // 8-byte values at 4-byte steps as pairs of words
    static constexpr std::size_t step = 4;
    Pred pred;
    std::uint32_t count(const std::uint8_t* block, std::size_t n) const { return count_pairs(block, n, pred); }
    bool test(const std::uint8_t* at) const { return pred(load<std::uint32_t>(at), load<std::uint32_t>(at + 4)); }
};

// Positions per block: the loops count a block first and look for the hits' offsets only in
// blocks that have some, since most blocks have none. Even, so that EvenOdd's runs line up.
constexpr std::size_t block_positions = 4096;

template <typename Kind>
[[gnu::always_inline]] inline std::uint64_t scan_positions(const std::uint8_t* data, std::size_t positions,
                                                           Kind kind, DataType type, std::uint64_t base,
                                                           std::size_t keep, std::vector<MemoryMatch>& out) {
    constexpr std::size_t step = Kind::step;
    std::uint64_t total = 0;
    for (std::size_t first = 0; first < positions; first += block_positions) {
        const std::size_t n = positions - first < block_positions ? positions - first : block_positions;
        const std::uint8_t* block = data + first * step;
        const std::uint32_t hits = kind.count(block, n);
        if (hits != 0 && out.size() < keep) {
            for (std::size_t i = 0; i < n && out.size() < keep; ++i) {
                if (!kind.test(block + i * step)) continue;
                const double value = decode_value(type, block + i * step);
                out.push_back({base + (first + i) * step, value, value, type});
            }
        }
        total += hits;
    }
    return total;
}

std::size_t position_count(std::size_t bytes, std::size_t width, std::size_t step) {
    return bytes < width ? 0 : (bytes - width) / step + 1;
}

#define PV_SCAN_FUNCTION(name, kind, width)                                                                  \
    PV_SCAN_CLONES std::uint64_t name(const std::uint8_t* data, std::size_t size, kind k, DataType type,    \
                                      std::uint64_t base, std::size_t keep, std::vector<MemoryMatch>& out) { \
        return scan_positions(data, position_count(size, width, kind::step), k, type, base, keep, out);     \
    }
PV_SCAN_FUNCTION(scan_int32, Elements<EqualInt32>, 4)
PV_SCAN_FUNCTION(scan_int16, Elements<EqualInt16>, 2)
PV_SCAN_FUNCTION(scan_byte, Elements<EqualByte>, 1)
PV_SCAN_FUNCTION(scan_float, Elements<NearFloat>, 4)
PV_SCAN_FUNCTION(scan_double, EvenOdd<NearDouble>, 8)
PV_SCAN_FUNCTION(scan_same_high, Pairs<SameHigh>, 8)
PV_SCAN_FUNCTION(scan_span_high, Pairs<SpanHigh>, 8)
#undef PV_SCAN_FUNCTION

// Scans for 8-byte patterns in [low, high] (unsigned).
std::uint64_t scan_pattern_interval(const std::uint8_t* data, std::size_t size, std::uint64_t low,
                                    std::uint64_t high, DataType type, std::uint64_t base, std::size_t keep,
                                    std::vector<MemoryMatch>& out) {
    const auto low_high = static_cast<std::uint32_t>(low >> 32);
    const auto high_high = static_cast<std::uint32_t>(high >> 32);
    const auto low_low = static_cast<std::uint32_t>(low);
    const auto high_low = static_cast<std::uint32_t>(high);
    if (low_high == high_high)
        return scan_same_high(data, size, {{low_high, low_low, high_low - low_low}}, type, base, keep, out);
    return scan_span_high(data, size, {{low_high, low_low, high_high, high_low}}, type, base, keep, out);
}

// The order-preserving key of a double's bit pattern: keys compare as the values do.
constexpr std::uint64_t magnitude_bits = 0x7FFF'FFFF'FFFF'FFFFull;
std::int64_t double_key(double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? bits ^ static_cast<std::int64_t>(magnitude_bits) : bits;
}
double key_double(std::int64_t key) {
    return std::bit_cast<double>(key < 0 ? key ^ static_cast<std::int64_t>(magnitude_bits) : key);
}

// The last key from `from` towards `to` whose double is still near `target`; the test is
// true at `from` and, since a rounded difference grows with the distance, true up to one key
// and false beyond it.
std::int64_t last_near_key(double target, std::int64_t from, std::int64_t to) {
    const NearDouble near{target};
    while (from != to) {
        // Halfway, rounded towards `to`; unsigned arithmetic, since keys span the whole range.
        const bool up = from < to;
        const std::uint64_t distance = up ? static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from)
                                          : static_cast<std::uint64_t>(from) - static_cast<std::uint64_t>(to);
        const std::uint64_t half = distance / 2 + distance % 2;
        const auto middle = static_cast<std::int64_t>(up ? static_cast<std::uint64_t>(from) + half
                                                         : static_cast<std::uint64_t>(from) - half);
        if (near(key_double(middle)))
            from = middle;
        else
            to = up ? middle - 1 : middle + 1;
    }
    return from;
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
    // Both ends have one sign (the range holds more than one integer only beyond 2^53), so
    // the range is one interval of bit patterns.
    target.pattern_low = static_cast<std::uint64_t>(low);
    target.pattern_high = static_cast<std::uint64_t>(high);
    target.pattern_interval = true;
}

// The finite doubles near a finite target form one interval of keys; as bit patterns that is
// one interval unless it holds both signs.
void set_double_patterns(Target& target) {
    const double t = target.double_target;
    const std::int64_t low = last_near_key(t, double_key(t), double_key(-std::numeric_limits<double>::max()));
    const std::int64_t high = last_near_key(t, double_key(t), double_key(std::numeric_limits<double>::max()));
    if (low >= 0) {
        target.pattern_low = static_cast<std::uint64_t>(low);
        target.pattern_high = static_cast<std::uint64_t>(high);
        target.pattern_interval = true;
    } else if (high < 0) {
        target.pattern_low = std::bit_cast<std::uint64_t>(key_double(high));
        target.pattern_high = std::bit_cast<std::uint64_t>(key_double(low));
        target.pattern_interval = true;
    }
}

} // namespace

float to_float_nearest(double value) {
    constexpr double max = static_cast<double>(std::numeric_limits<float>::max());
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
        if (t.possible) set_double_patterns(t);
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
        return scan_int32(data, size, {{static_cast<std::int32_t>(target.low)}}, target.type, base, keep, out);
    case DataType::Int16:
        return scan_int16(data, size, {{static_cast<std::int16_t>(target.low)}}, target.type, base, keep, out);
    case DataType::Byte:
        return scan_byte(data, size, {{static_cast<std::uint8_t>(target.low)}}, target.type, base, keep, out);
    case DataType::Int64:
        return scan_pattern_interval(data, size, target.pattern_low, target.pattern_high, target.type, base, keep,
                                     out);
    case DataType::Float: return scan_float(data, size, {{target.float_target}}, target.type, base, keep, out);
    case DataType::Double:
        if (target.pattern_interval)
            return scan_pattern_interval(data, size, target.pattern_low, target.pattern_high, target.type, base,
                                         keep, out);
        return scan_double(data, size, {{target.double_target}}, target.type, base, keep, out);
    }
    return 0;
}

} // namespace pv::memory::scan
