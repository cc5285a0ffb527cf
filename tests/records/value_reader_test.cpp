/*
 * Tests the readers that turn an already parsed nlohmann::json value into numbers, flags, strings,
 * enums and record lists. A failure is reported as text of the form "invalid type: <found>,
 * expected <target>" or "invalid value: ...", with found_value rendering what was seen. These
 * tests fix both the accepted ranges and the exact wording.
 */
#include "records/value_reader.hpp"

#include "records/json_errors.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace pv::records {
namespace {

using nlohmann::json;

// std::to_string needs an arithmetic T, so this helper serves the number and bool readers; the
// string cases unwrap their results by hand.
template <typename T>
std::string text_of(const Result<T>& result) {
    return result ? std::to_string(*result) : result.error();
}

// Integer readers take only JSON integers that fit the target. An integer out of range is an
// invalid value, while a float holding a whole number, such as 12.0 or 1e3, is an invalid type;
// 1e3 is parsed as a float and rendered as 1000.0. The bool reader accepts only true and false,
// not 0, and a true result prints as 1 through to_string.
TEST(PlainValueReaders, AcceptTheirRangeAndNameTheValueFound) {
    const struct {
        const char* argument;
        std::string (*read)(const json&);
        const char* expected;
    } cases[] = {
        {"12", [](const json& v) { return text_of(u32_from_value(v)); }, "12"},
        {"4294967295", [](const json& v) { return text_of(u32_from_value(v)); }, "4294967295"},
        {"4294967296", [](const json& v) { return text_of(u32_from_value(v)); }, "invalid value: integer `4294967296`, expected u32"},
        {"-1", [](const json& v) { return text_of(u32_from_value(v)); }, "invalid value: integer `-1`, expected u32"},
        {"\"12\"", [](const json& v) { return text_of(u32_from_value(v)); }, "invalid type: string \"12\", expected u32"},
        {"12.0", [](const json& v) { return text_of(u32_from_value(v)); }, "invalid type: floating point `12.0`, expected u32"},
        {"null", [](const json& v) { return text_of(u32_from_value(v)); }, "invalid type: null, expected u32"},
        {"18446744073709551615", [](const json& v) { return text_of(u64_from_value(v)); }, "18446744073709551615"},
        {"1e3", [](const json& v) { return text_of(usize_from_value(v)); }, "invalid type: floating point `1000.0`, expected usize"},
        {"false", [](const json& v) { return text_of(usize_from_value(v)); }, "invalid type: boolean `false`, expected usize"},
        {"-2147483648", [](const json& v) { return text_of(i32_from_value(v)); }, "-2147483648"},
        {"2147483647", [](const json& v) { return text_of(i32_from_value(v)); }, "2147483647"},
        {"2147483648", [](const json& v) { return text_of(i32_from_value(v)); }, "invalid value: integer `2147483648`, expected i32"},
        {"-2147483649", [](const json& v) { return text_of(i32_from_value(v)); }, "invalid value: integer `-2147483649`, expected i32"},
        {"1.5", [](const json& v) { return text_of(i32_from_value(v)); }, "invalid type: floating point `1.5`, expected i32"},
        {"[1]", [](const json& v) { return text_of(i32_from_value(v)); }, "invalid type: sequence, expected i32"},
        {"{}", [](const json& v) { return text_of(f64_from_value(v)); }, "invalid type: map, expected f64"},
        {"\"1.5\"", [](const json& v) { return text_of(f32_from_value(v)); }, "invalid type: string \"1.5\", expected f32"},
        {"true", [](const json& v) { return text_of(bool_from_value(v)); }, "1"},
        {"0", [](const json& v) { return text_of(bool_from_value(v)); }, "invalid type: integer `0`, expected a boolean"},
        {"\"id\"", [](const json& v) { auto r = string_from_value(v); return r ? *r : r.error(); }, "id"},
        {"7", [](const json& v) { auto r = string_from_value(v); return r ? *r : r.error(); }, "invalid type: integer `7`, expected a string"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(json::parse(c.argument)), c.expected) << c.argument;
}

// Doubles are rounded to the nearest float, and overflow gives a signed infinity rather than an
// error. For example, 3.40282356e38 lies below the halfway point past the float maximum and rounds
// down to it, while 3.4028236e38 lies above it and becomes infinity. 1e-50 underflows to +0. The
// sign is checked separately because -0.0f compares equal to 0.0f.
TEST(PlainValueReaders, RoundFloatsToTheNearestF32) {
    const struct {
        const char* argument;
        float expected;
    } cases[] = {
        {"3", 3.0f},
        {"1.5", 1.5f},
        {"-0.0", -0.0f},
        {"0.1", 0.1f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"3.40282356e38", std::numeric_limits<float>::max()},
        {"3.4028236e38", std::numeric_limits<float>::infinity()},
        {"1e300", std::numeric_limits<float>::infinity()},
        {"-1e39", -std::numeric_limits<float>::infinity()},
        {"1e-50", 0.0f},
    };
    for (const auto& c : cases) {
        const auto result = f32_from_value(json::parse(c.argument));
        ASSERT_TRUE(result) << c.argument;
        EXPECT_EQ(*result, c.expected) << c.argument;
        EXPECT_EQ(std::signbit(*result), std::signbit(c.expected)) << c.argument;
    }
}

TEST(FoundValue, RendersEveryKindOfValue) {
    const struct {
        json value;
        const char* found;
    } cases[] = {
        {json(nullptr), "null"},
        {json(true), "boolean `true`"},
        {json(false), "boolean `false`"},
        {json(5), "integer `5`"},
        {json(-5), "integer `-5`"},
        {json(18446744073709551615ULL), "integer `18446744073709551615`"},
        {json(1.5), "floating point `1.5`"},
        {json(1e21), "floating point `1e+21`"},
        {json(-0.0), "floating point `-0.0`"},
        {json("12"), "string \"12\""},
        {json("a\"b\\c\n\t\r"), "string \"a\\\"b\\\\c\\n\\t\\r\""},
        {json(std::string("\0\x1b\x7f", 3)), "string \"\\0\\u{1b}\\u{7f}\""},
        {json("caf\xC3\xA9 \xC2\x85"), "string \"caf\xC3\xA9 \\u{85}\""},
        {json::array({1}), "sequence"},
        {json::object({{"a", 1}}), "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(found_value(c.value), c.found) << c.found;
}

// Names must match exactly, case included, and a trailing space is not trimmed. The error lists
// every variant in declared order. unknown_variant says "expected `a`" for one name, "expected `a`
// or `b`" for two, and "expected one of" for the longer lists here.
TEST(EnumFromName, ListsEveryVariantInOrder) {
    EXPECT_EQ(data_type_from_name("Byte").value(), DataType::Byte);
    EXPECT_EQ(cheat_type_from_name("buttonaction").value(), CheatType::ButtonAction);
    EXPECT_EQ(data_type_from_name("byte").error(),
              "unknown variant `byte`, expected one of `Int32`, `Int64`, `Float`, `Double`, `Int16`, `Byte`");
    EXPECT_EQ(cheat_type_from_name("toggle ").error(),
              "unknown variant `toggle `, expected one of `toggle`, `gauge`, `nixiecounter`, `buttonaction`");
    const std::string_view two[] = {"a", "b"};
    const std::string_view one[] = {"a"};
    EXPECT_EQ(unknown_variant("x", two), "unknown variant `x`, expected `a` or `b`");
    EXPECT_EQ(unknown_variant("x", one), "unknown variant `x`, expected `a`");
}

// 40000 elements, each given as an array in field order, check that a long list is read whole.
// Appending a single null makes the whole read fail with that element's message; no partial list
// is returned.
TEST(MemoryMatchList, ReadsLongListsWhole) {
    json values = json::array();
    for (std::uint64_t i = 0; i < 40000; ++i) values.push_back({i, 1, 2.5, "Int16"});
    const auto matches = deserialize_memory_matches_from_value(values);
    ASSERT_TRUE(matches) << matches.error();
    ASSERT_EQ(matches->size(), 40000u);
    EXPECT_EQ(matches->back().address, 39999u);
    EXPECT_EQ(matches->back().current_value, 2.5);
    EXPECT_EQ(matches->back().data_type, DataType::Int16);

    values.push_back(nullptr);
    EXPECT_EQ(deserialize_memory_matches_from_value(values).error(), "invalid type: null, expected struct MemoryMatch");
}

} // namespace
} // namespace pv::records
