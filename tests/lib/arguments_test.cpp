/*
 * Checks ArgReader, which pulls one named argument of a given kind out of an invoke body and gives
 * either the value or an error text naming the key and the command. Each table row parses its JSON
 * text into a body, decodes key "k" with one kind and compares the shown result. Further tests
 * cover bodies that are no object or are raw bytes. A last test checks that a candidate list read
 * from the request text matches one read from the parsed tree.
 */
#include "lib/arguments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace pv::lib {
namespace {

using Json = nlohmann::json;

// Decodes `key` of `args_text` with one argument kind and gives the value as text or the error.
using Decode = std::function<std::string(const ArgReader&, std::string_view)>;

// Turns any result into text that can be compared: "error: " and the message, or "value: " and the
// value.
template <typename T>
std::string show(const Result<T>& result) {
    if (!result) return "error: " + result.error();
    // Floats go through the JSON library's number printing, which writes 3.0 rather than 3 and
    // widens a float to double first, so 0.1f shows as 0.10000000149011612. It writes a non-finite
    // value as null. Integers use std::to_string.
    if constexpr (std::is_same_v<T, std::string>) return "value: " + *result;
    else if constexpr (std::is_floating_point_v<T>) return "value: " + Json(*result).dump();
    else return "value: " + std::to_string(*result);
}

// An optional double shows "none" when the key is missing and when it is null, so the optional f64
// rows can check that both mean the same.
std::string show(const Result<std::optional<double>>& result) {
    if (!result) return "error: " + result.error();
    return result->has_value() ? "value: " + Json(**result).dump() : "none";
}

// One decoder per reader method, so a table row picks its kind by pointer; usize calls size(),
// whose error text names the kind usize.
const Decode u32 = [](const ArgReader& in, std::string_view key) { return show(in.u32(key)); };
const Decode u64 = [](const ArgReader& in, std::string_view key) { return show(in.u64(key)); };
const Decode usize = [](const ArgReader& in, std::string_view key) { return show(in.size(key)); };
const Decode i32 = [](const ArgReader& in, std::string_view key) { return show(in.i32(key)); };
const Decode f32 = [](const ArgReader& in, std::string_view key) { return show(in.f32(key)); };
const Decode f64 = [](const ArgReader& in, std::string_view key) { return show(in.f64(key)); };
const Decode text = [](const ArgReader& in, std::string_view key) { return show(in.text(key)); };
const Decode optional_f64 = [](const ArgReader& in, std::string_view key) { return show(in.optional_f64(key)); };

struct KindCase {
    const char* kind;
    // Points at one of the decoders above; those live for the whole program, so the pointer stays
    // valid.
    const Decode* decode;
    const char* args;  // the argument object as JSON text; the key decoded is always "k"
    const char* expected;
};

// Lets gtest name a failing row by its kind and argument text instead of printing the struct's raw
// bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.kind << " " << c.args; }

class ArgumentKind : public ::testing::TestWithParam<KindCase> {};

// Every row uses the command name some_cmd, so every error begins with the same prefix; the body
// is built from a parsed tree, not from request text.
TEST_P(ArgumentKind, DecodesOrRefusesWithTheExactText) {
    const KindCase& c = GetParam();
    const shell::InvokeBody args = shell::InvokeBody::from_json(Json::parse(c.args));
    EXPECT_EQ((*c.decode)(ArgReader("some_cmd", args), "k"), c.expected);
}

constexpr const char* wrap = "error: invalid args `k` for command `some_cmd`: ";

// Integer kinds refuse any JSON float, even 12.0 or 1e3, with "invalid type", while an integer out
// of range gets "invalid value". 18446744073709551616 exceeds u64 and is parsed as a float, so it
// fails on type. Keys match exactly, so "K" counts as missing, and of two equal keys the later
// one, 9, is read. An f32 is rounded from the double: 16777217 needs 25 bits and becomes 16777216,
// and 1e39 and the halfway point above the largest float become infinity, shown as null.
INSTANTIATE_TEST_SUITE_P(Kinds, ArgumentKind, ::testing::ValuesIn(std::vector<KindCase>{
    {"u32", &u32, R"({"k":0})", "value: 0"},
    {"u32", &u32, R"({"k":4294967295})", "value: 4294967295"},
    {"u32", &u32, R"({"k":4294967296})", "error: invalid args `k` for command `some_cmd`: invalid value: integer `4294967296`, expected u32"},
    {"u32", &u32, R"({"k":-1})", "error: invalid args `k` for command `some_cmd`: invalid value: integer `-1`, expected u32"},
    {"u32", &u32, R"({"k":"12"})", "error: invalid args `k` for command `some_cmd`: invalid type: string \"12\", expected u32"},
    {"u32", &u32, R"({"k":12.0})", "error: invalid args `k` for command `some_cmd`: invalid type: floating point `12.0`, expected u32"},
    {"u32", &u32, R"({"k":1e3})", "error: invalid args `k` for command `some_cmd`: invalid type: floating point `1000.0`, expected u32"},
    {"u32", &u32, R"({"k":null})", "error: invalid args `k` for command `some_cmd`: invalid type: null, expected u32"},
    {"u32", &u32, R"({"k":true})", "error: invalid args `k` for command `some_cmd`: invalid type: boolean `true`, expected u32"},
    {"u32", &u32, R"({"k":[1]})", "error: invalid args `k` for command `some_cmd`: invalid type: sequence, expected u32"},
    {"u32", &u32, R"({"k":{}})", "error: invalid args `k` for command `some_cmd`: invalid type: map, expected u32"},
    {"u32", &u32, R"({"K":1})", "error: invalid args `k` for command `some_cmd`: command some_cmd missing required key k"},
    {"u32", &u32, R"({"k":7,"k":9})", "value: 9"},
    {"u64", &u64, R"({"k":18446744073709551615})", "value: 18446744073709551615"},
    {"u64", &u64, R"({"k":18446744073709551616})", "error: invalid args `k` for command `some_cmd`: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
    {"u64", &u64, R"({"k":-5})", "error: invalid args `k` for command `some_cmd`: invalid value: integer `-5`, expected u64"},
    {"size", &usize, R"({"k":4096})", "value: 4096"},
    {"size", &usize, R"({"k":-1})", "error: invalid args `k` for command `some_cmd`: invalid value: integer `-1`, expected usize"},
    {"size", &usize, R"({"k":0.5})", "error: invalid args `k` for command `some_cmd`: invalid type: floating point `0.5`, expected usize"},
    {"i32", &i32, R"({"k":-2147483648})", "value: -2147483648"},
    {"i32", &i32, R"({"k":2147483647})", "value: 2147483647"},
    {"i32", &i32, R"({"k":2147483648})", "error: invalid args `k` for command `some_cmd`: invalid value: integer `2147483648`, expected i32"},
    {"i32", &i32, R"({"k":-2147483649})", "error: invalid args `k` for command `some_cmd`: invalid value: integer `-2147483649`, expected i32"},
    {"i32", &i32, R"({"k":1.5})", "error: invalid args `k` for command `some_cmd`: invalid type: floating point `1.5`, expected i32"},
    {"i32", &i32, R"({"k":2.0})", "error: invalid args `k` for command `some_cmd`: invalid type: floating point `2.0`, expected i32"},
    {"f32", &f32, R"({"k":3})", "value: 3.0"},
    {"f32", &f32, R"({"k":0.1})", "value: 0.10000000149011612"},
    {"f32", &f32, R"({"k":-0.0})", "value: -0.0"},
    {"f32", &f32, R"({"k":16777217})", "value: 16777216.0"},
    {"f32", &f32, R"({"k":3.4028235e38})", "value: 3.4028234663852886e+38"},
    {"f32", &f32, R"({"k":3.4028235677973366e38})", "value: null"},
    {"f32", &f32, R"({"k":1e39})", "value: null"},
    {"f32", &f32, R"({"k":"1"})", "error: invalid args `k` for command `some_cmd`: invalid type: string \"1\", expected f32"},
    {"f64", &f64, R"({"k":-7})", "value: -7.0"},
    {"f64", &f64, R"({"k":1e-7})", "value: 1e-07"},
    {"f64", &f64, R"({"k":null})", "error: invalid args `k` for command `some_cmd`: invalid type: null, expected f64"},
    {"text", &text, R"({"k":"Infinite \"Health\""})", "value: Infinite \"Health\""},
    {"text", &text, R"({"k":5})", "error: invalid args `k` for command `some_cmd`: invalid type: integer `5`, expected a string"},
    {"text", &text, R"({"k":null})", "error: invalid args `k` for command `some_cmd`: invalid type: null, expected a string"},
    {"optional f64", &optional_f64, R"({})", "none"},
    {"optional f64", &optional_f64, R"({"k":null})", "none"},
    {"optional f64", &optional_f64, R"({"k":2})", "value: 2.0"},
    {"optional f64", &optional_f64, R"({"k":"2"})", "error: invalid args `k` for command `some_cmd`: invalid type: string \"2\", expected f64"},
}));

// The table's text shows every infinity as null, so the sign of -1e39 is checked on the value
// itself.
TEST(ArgumentKind, F32KeepsTheSignOfAnInfinity) {
    const shell::InvokeBody args = shell::InvokeBody::from_json(Json::parse(R"({"k":-1e39})"));
    const auto value = ArgReader("some_cmd", args).f32("k");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, -std::numeric_limits<float>::infinity());
}

// Null, an array, a number and a string each report the key as missing, with the same text as a
// missing key in an object.
TEST(ArgumentLookup, ArgumentsThatAreNoObjectHoldNoKeys) {
    for (const char* body : {"null", "[1,2]", "7", "\"pid\""}) {
        const shell::InvokeBody args = shell::InvokeBody::from_json(Json::parse(body));
        EXPECT_EQ(show(ArgReader("get_modules_cmd", args).u32("pid")),
                  "error: invalid args `pid` for command `get_modules_cmd`: command get_modules_cmd missing required key pid")
            << body;
    }
}

// A bytes payload gives its own message, and an optional key fails with it too rather than reading
// as none.
TEST(ArgumentLookup, ABytesPayloadFailsEveryKeyOptionalOnesIncluded) {
    const shell::InvokeBody args = shell::InvokeBody::from_bytes({1, 2, 3});
    const ArgReader in("next_scan_cmd", args);
    const std::string message = "error: invalid args `val1` for command `next_scan_cmd`: command next_scan_cmd "
                                "expected a value for key val1 but the IPC call used a bytes payload";
    EXPECT_EQ(show(in.u32("val1")), message);
    EXPECT_EQ(show(in.optional_f64("val1")), message);
}

// A candidate list, as text and as the front end sends it in a request.
std::string show_matches(const Result<std::vector<records::MemoryMatch>>& matches) {
    // Each match prints as address/prev/current/type, with the values through the JSON printer and
    // the type as its enum number, so two lists compare equal only when every field does.
    if (!matches) return "error: " + matches.error();
    std::string out = "value:";
    for (const auto& m : *matches) {
        out.append(" ").append(std::to_string(m.address)).append("/").append(Json(m.prev_value).dump());
        out.append("/").append(Json(m.current_value).dump()).append("/");
        out.append(std::to_string(static_cast<int>(m.data_type)));
    }
    return out;
}

// The bridge reads a request's candidate list straight from its text where it can; whatever the
// list's form, that gives the same matches, or the same error text, as the parsed tree.
TEST(CandidateList, ReadsTheSameFromTheRequestTextAsFromTheParsedTree) {
    const char* lists[] = {
        "[]",
        R"([{"address":4096,"prev_value":1,"current_value":1.5,"data_type":"Int32"},)"
        R"({"address":140737488355328,"prev_value":-0,"current_value":-2.5e-7,"data_type":"Float"}])",
        R"([ {"data_type":"Byte" , "current_value":255,"address":1,"prev_value":1E2} ])",
        R"([{"address":18446744073709551615,"prev_value":0.30000000000000004,"current_value":-12,"data_type":"Int64"}])",
        R"([{"address":1,"prev_value":5e-324,"current_value":1e-400,"data_type":"Double"}])",
        R"([{"address":1,"prev_value":1.7976931348623157e308,"current_value":123456789012345678901,"data_type":"Double"}])",
        R"([{"address":18446744073709551616,"prev_value":1,"current_value":1,"data_type":"Int32"}])",
        R"([{"address":-1,"prev_value":1,"current_value":1,"data_type":"Int32"}])",
        R"([{"address":4096.0,"prev_value":1,"current_value":1,"data_type":"Int32"}])",
        R"([{"address":1,"prev_value":null,"current_value":1,"data_type":"Int32"}])",
        R"([{"address":1,"prev_value":1,"current_value":1,"data_type":"Int32","extra":[1,{"x":2}]}])",
        R"([{"address":1,"prev_value":1,"current_value":1,"data_type":"Int32","address":2}])",
        R"([[4096,1,1,"Int32"]])",
        R"([{"address":1,"prev_value":1,"current_value":1,"data_type":{"Float":null}}])",
        R"([{"address":1,"prev_value":1,"current_value":1,"data_type":"Int\u00332"}])",
        R"([{"address":1,"prev_value":1,"current_value":1,"data_type":"int32"}])",
        R"([{"address":1,"prev_value":1,"data_type":"Int32"}])",
        R"({"address":1})",
        R"("[]")",
    };
    // Each list goes under currentMatches of a next_scan_cmd request. Every request must parse as
    // an invoke message, so a bad list shows up only when memory_matches reads it. The tree body
    // is built from the same text's args. The lists cover -0, the subnormal 5e-324, 1e-400, and an
    // integer too big for u64 in current_value. They also cover an address past u64, negative, or
    // written as 4096.0, extra nested keys, a duplicate address, the four-element array form,
    // escaped and lower-case type names, a missing field, and an object or a string in place of
    // the list.
    for (const char* list : lists) {
        std::string request = R"({"cmd":"next_scan_cmd","args":{"pid":1,"currentMatches":)";
        request.append(list).append("}}");
        auto message = shell::parse_invoke_message(request);
        ASSERT_TRUE(message.ok()) << list;
        const auto tree = shell::InvokeBody::from_json(Json::parse(request)["args"]);
        EXPECT_EQ(show_matches(ArgReader("next_scan_cmd", message->body).memory_matches("currentMatches")),
                  show_matches(ArgReader("next_scan_cmd", tree).memory_matches("currentMatches")))
            << list;
    }
}

} // namespace
} // namespace pv::lib
