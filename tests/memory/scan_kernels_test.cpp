/*
 * Checks the scan kernels against a plain reference applied position by position. For each data
 * type and a list of targets, seeded noise is filled with stored values just inside and just
 * outside the match tolerance. scan_window must then give exactly the offsets, values and count
 * that reference_equal gives at every scan_step position. values_near supplies the edge values and
 * reference_equal restates each type's match rule. A separate test checks how to_float_nearest
 * rounds doubles that lie beyond the float range.
 */
#include "memory/scan_kernels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace pv::memory::scan {
namespace {

using records::DataType;
using records::MemoryMatch;

// The equality tests written out as plainly as possible, position by position.
bool reference_equal(DataType type, const std::uint8_t* p, double target) {
    // Integer types compare rounded values, and std::round rounds halves away from zero, so a
    // target of 99.5 matches a stored 100 but not 99. A NaN or infinite target makes the
    // difference NaN or infinite, the comparison is false, and nothing matches.
    auto rounded_equal = [&](double v) { return std::fabs(std::round(v) - std::round(target)) < 0.001; };
    switch (type) {
    case DataType::Int32: {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return rounded_equal(v);
    }
    case DataType::Int16: {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return rounded_equal(v);
    }
    // The byte is read unsigned, as 0 to 255, so a negative target such as -56 can never match.
    case DataType::Byte: return rounded_equal(p[0]);
    case DataType::Int64: {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        // Above 2^53 the conversion to double rounds, so a stored 2^53 + 1 compares as 2^53 and
        // matches that target.
        return rounded_equal(static_cast<double>(v));
    }
    case DataType::Float: {
        float f;
        std::memcpy(&f, p, 4);
        // The target is first rounded to the nearest float, and the 0.01 difference is taken in
        // float arithmetic. Stored NaN and infinities are refused before any comparison.
        return std::isfinite(f) && std::fabs(f - to_float_nearest(target)) < 0.01f;
    }
    case DataType::Double: {
        double v;
        std::memcpy(&v, p, 8);
        // Double keeps the target as given and allows a difference below 0.0001.
        return std::isfinite(v) && std::fabs(v - target) < 0.0001;
    }
    }
    return false;
}

// Stored values at and around the edges of what should match `target`.
std::vector<std::vector<std::uint8_t>> values_near(DataType type, double target) {
    std::vector<std::vector<std::uint8_t>> out;
    auto add = [&](auto value) {
        std::vector<std::uint8_t> bytes(sizeof value);
        std::memcpy(bytes.data(), &value, sizeof value);
        out.push_back(bytes);
    };
    // r is the integer that integer types must equal. For a NaN target every range test below is
    // false, so no integer values are added.
    const double r = std::round(target);
    switch (type) {
    case DataType::Int32:
    case DataType::Int16:
    case DataType::Byte:
        for (double d = -2; d <= 2; ++d) {
            const double v = r + d;
            // Only values the type can hold are added. A Byte target of 255.5 rounds to 256 and
            // gives just 254 and 255, and a Byte target of -56 gives none.
            if (type == DataType::Int32 && v >= -2147483648.0 && v <= 2147483647.0) add(static_cast<std::int32_t>(v));
            if (type == DataType::Int16 && v >= -32768 && v <= 32767) add(static_cast<std::int16_t>(v));
            if (type == DataType::Byte && v >= 0 && v <= 255) add(static_cast<std::uint8_t>(v));
        }
        break;
    case DataType::Int64:
        // Skipped when r lies outside the int64 range (2^63, 1e19, NaN, infinity), because
        // converting such a double to int64 is undefined behaviour.
        if (r >= -9223372036854775808.0 && r < 9223372036854775808.0) {
            const auto center = static_cast<std::int64_t>(r);
            // Going 2100 either side spans several gaps between neighbouring doubles at these
            // magnitudes (up to 1024 just below 2^63). Stored values that convert to the same
            // double as the target are therefore planted together with some that do not.
            for (std::int64_t d = -2100; d <= 2100; ++d) {
                // The sum is done unsigned, so a center near an int64 limit wraps around instead
                // of overflowing a signed integer.
                const auto v = static_cast<std::int64_t>(static_cast<std::uint64_t>(center) + static_cast<std::uint64_t>(d));
                add(v);
            }
        }
        // Both extremes are planted for every target. The max converts to the double 2^63, which
        // is how a target of 2^63 can still match.
        add(std::numeric_limits<std::int64_t>::max());
        add(std::numeric_limits<std::int64_t>::min());
        break;
    case DataType::Float: {
        const float t = to_float_nearest(target);
        // There are four edges: the two tolerance bounds, the target and its negation. For each,
        // the inner loops step four floats down and then add eight consecutive floats upward, from
        // four below the edge to three above it.
        for (float edge : {t - 0.01f, t + 0.01f, t, -t}) {
            float v = edge;
            for (int i = 0; i < 4; ++i) v = std::nextafter(v, -std::numeric_limits<float>::infinity());
            for (int i = 0; i < 8; ++i, v = std::nextafter(v, std::numeric_limits<float>::infinity())) add(v);
        }
        // Zeros of both signs, NaN, the infinities and the smallest denormal exercise the
        // non-finite checks and values near zero.
        for (float v : {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()})
            add(v);
        break;
    }
    case DataType::Double:
        for (double edge : {target - 0.0001, target + 0.0001, target, -target}) {
            double v = edge;
            for (int i = 0; i < 4; ++i) v = std::nextafter(v, -std::numeric_limits<double>::infinity());
            for (int i = 0; i < 8; ++i, v = std::nextafter(v, std::numeric_limits<double>::infinity())) add(v);
        }
        // The largest finite doubles give the targets near the double limits something to match or
        // refuse.
        for (double v : {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()})
            add(v);
        break;
    }
    return out;
}

// One test parameter: a data type and every target scanned for with that type.
struct KernelCase {
    DataType type;
    std::vector<double> targets;
};

// Names the parameter in gtest output by its target count, instead of letting gtest print its raw
// bytes.
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.targets.size() << " targets"; }

class ScanWindowAgrees : public ::testing::TestWithParam<KernelCase> {};

// Noise with the edge values planted at every alignment, scanned whole, must give exactly
// the positions the plain tests give.
TEST_P(ScanWindowAgrees, WithThePlainTestAtEveryPosition) {
    const KernelCase& c = GetParam();
    const std::size_t width = records::data_type_width(c.type);
    // Positions are tested every scan_step bytes from the start of the buffer, and the reference
    // loop below uses the same stride.
    const std::size_t step = scan_step(c.type);
    // A fixed seed makes the noise, and so any failure, repeatable. The engine carries on from one
    // target to the next.
    std::mt19937_64 random(11);
    for (double target : c.targets) {
        const auto values = values_near(c.type, target);
        // Noise, then a run of zeros (dense hits for a target of 0).
        const std::size_t noise = std::max<std::size_t>(40'000, 16 * values.size() + 64);
        // The last 9000 bytes stay zero. The noise part is at least 40,000 bytes and large enough
        // to give each planted value its own 16-byte slot; for example, 4,203 Int64 values need 16
        // * 4,203 + 64 = 67,312 bytes.
        std::vector<std::uint8_t> buffer(noise + 9000);
        for (std::size_t i = 0; i < noise; ++i) buffer[i] = static_cast<std::uint8_t>(random());
        // Value i goes into slot 16 * i, shifted by shifts[i % 5] taken modulo the width. An Int32
        // thus lands at offsets 0, 0, 1, 2, 2 within its slot and an Int64 at 0, 4, 1, 6, 2. At
        // most 6 + 8 = 14 bytes of a slot are used, so planted values never overlap, and copies
        // off the step must not be reported.
        const std::size_t shifts[] = {0, 4, 1, 6, 2};
        for (std::size_t i = 0; i < values.size(); ++i)
            std::memcpy(buffer.data() + 16 * i + shifts[i % 5] % (width == 1 ? 1 : width), values[i].data(), width);

        std::vector<std::uint64_t> expected;
        // The reference reports every stepped position whose full width fits, as 0x1000 plus the
        // offset, in ascending order.
        for (std::size_t p = 0; p + width <= buffer.size(); p += step)
            if (reference_equal(c.type, buffer.data() + p, target)) expected.push_back(0x1000 + p);

        const Target test = make_target(c.type, target);
        std::vector<MemoryMatch> found;
        // Passing the buffer size as the keep limit can never cut the list, because there is at
        // most one match per byte. The returned count must equal the reference count.
        const std::uint64_t count = scan_window(buffer, 0x1000, test, buffer.size(), found);
        std::vector<std::uint64_t> addresses;
        for (const MemoryMatch& m : found) {
            addresses.push_back(m.address);
            double expected_value = decode_value(c.type, buffer.data() + (m.address - 0x1000));
            // Bit equality checks that the reported value is exactly what decode_value gives,
            // which == cannot do for NaN or for the sign of zero.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(m.current_value), std::bit_cast<std::uint64_t>(expected_value));
            EXPECT_TRUE(matches_target(test, buffer.data() + (m.address - 0x1000)));
        }
        EXPECT_EQ(addresses, expected) << "target " << target;
        EXPECT_EQ(count, expected.size()) << "target " << target;

        std::vector<MemoryMatch> first_three;
        // With a limit of 3 the call must still return the full count, but keep only the three
        // lowest addresses.
        EXPECT_EQ(scan_window(buffer, 0x1000, test, 3, first_three), expected.size());
        ASSERT_EQ(first_three.size(), std::min<std::size_t>(3, expected.size()));
        for (std::size_t i = 0; i < first_three.size(); ++i) EXPECT_EQ(first_three[i].address, expected[i]);
    }
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// 2^53 is the point above which not every int64 converts exactly to a double.
constexpr double two_53 = 9007199254740992.0;

// The targets mix values that match, halfway values that test rounding, values just outside each
// type's range, and NaN and infinity, which must match nothing.
INSTANTIATE_TEST_SUITE_P(
    Kernels, ScanWindowAgrees,
    ::testing::Values(
        KernelCase{DataType::Int32, {100, 99.5, -99.5, 0, -1, 2147483647, -2147483648.0, 2147483647.5, 1e12, nan, inf}},
        KernelCase{DataType::Int16, {-2, 0.5, 32767, -32768, 40000, nan}},
        KernelCase{DataType::Byte, {200, 0, 255, 255.5, -56, -0.4, nan}},
        KernelCase{DataType::Int64,
                   {7, 0, -1, 4294967296.0, 4294967295.0, -4294967296.0, two_53, two_53 + 2, -two_53, 1e17,
                    72623859790382856.0, 9223372036854775808.0, -9223372036854775808.0, 1e19, 2.5, nan, inf}},
        KernelCase{DataType::Float, {100, 0, -0.5, 0.1, 1e-30, 16777216, 1e10, 3.4e38, -3.4e38, 3.5e38, nan, inf}},
        KernelCase{DataType::Double,
                   {1, -2.5, 100, 98765.4321, 0, 5e-5, -1e-4, 1e-300, 4294967296.0, 1e300, 1.7976931348623157e308,
                    -1.7976931348623157e308, nan, inf, -inf}}),
    [](const auto& test) {
        // Names each instantiation after its data type.
        switch (test.param.type) {
        case DataType::Int32: return std::string("Int32");
        case DataType::Int16: return std::string("Int16");
        case DataType::Byte: return std::string("Byte");
        case DataType::Int64: return std::string("Int64");
        case DataType::Float: return std::string("Float");
        case DataType::Double: return std::string("Double");
        }
        return std::string();
    });

// Near the largest float the floats are 2^104 apart, so the midpoint to the next step is max +
// 2^103. max + 2^102 therefore rounds down to max. The exact midpoint ties to even, and because
// max has an odd significand it rounds up past the range to infinity.
TEST(Kernels, FloatTargetsRoundToNearestEvenBeyondTheLargestFloat) {
    const double max = std::numeric_limits<float>::max();
    EXPECT_EQ(to_float_nearest(max + 0x1p102), std::numeric_limits<float>::max());
    EXPECT_EQ(to_float_nearest(max + 0x1p103), std::numeric_limits<float>::infinity());
    EXPECT_EQ(to_float_nearest(-max - 0x1p103), -std::numeric_limits<float>::infinity());
    // An in-range target gives the same float as a plain conversion, and NaN stays NaN.
    EXPECT_EQ(to_float_nearest(0.1), 0.1f);
    EXPECT_TRUE(std::isnan(to_float_nearest(nan)));
}

} // namespace
} // namespace pv::memory::scan
