/*
 * Pins down the exact JSON text the writers produce: number layout, string escaping, plain values
 * and lists, and whole records with their key order and null handling. Each case runs a writer
 * into a string and compares it with a literal. Any change to whitespace, key order or digits
 * therefore fails a test.
 */
#include "records/json_write.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pv::records {
namespace {

// Finite numbers use the shortest digits that read back to the same double, and the fixed layout
// always has a fraction, as in 100.0 and -0.0. Exponent form, with no padding, is used below 1e-5
// and from 1e16 up. For example, 0.00001 stays fixed while 0.000009 becomes 9e-6, and
// 9999999999999998.0 stays fixed while 1e16 becomes 1e+16. The choice rests on magnitude, not
// digit count: 0.000012345678901234568 keeps the fixed layout.
TEST(FormatF64, WritesFewestDigitsInTheFixedLayout) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {0.5, "0.5"},
        {12.34, "12.34"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {123456789.0, "123456789.0"},
        {0.00001, "0.00001"},
        {0.000012345678901234568, "0.000012345678901234568"},
        {0.000009, "9e-6"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1e21, "1e+21"},
        {-1.25e100, "-1.25e+100"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {18446744073709551616.0, "1.8446744073709552e+19"},
    };
    // The returning and the appending writers must agree on every value.
    for (const auto& c : cases) {
        EXPECT_EQ(format_f64(c.value), c.text) << c.text;
        std::string out;
        write_f64(c.value, out);
        EXPECT_EQ(out, c.text);
    }
}

// JSON has no form for NaN or the infinities, so all three are written as null.
TEST(WriteF64, WritesNonFiniteNumbersAsNull) {
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
        std::string out;
        write_f64(value, out);
        EXPECT_EQ(out, "null");
    }
}

TEST(WriteString, EscapesOnlyQuotesBackslashesAndControls) {
    const struct {
        std::string_view text;
        const char* json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\games", R"("C:\\games")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"a/b\x7f", "\"a/b\x7f\""},
        {"K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
        // Bytes that are not UTF-8 become U+FFFD, one per maximal ill-formed part.
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cases) {
        std::string out;
        write_string(c.text, out);
        EXPECT_EQ(out, c.json);
    }
}

// Integers are written in full decimal up to the u64 maximum, and flags as true or false. Byte and
// u64 lists are bracketed and comma-separated with no spaces, and an empty list is [].
TEST(WritePlainValues, WritesIntegersFlagsAndLists) {
    std::string out;
    write_u64(std::numeric_limits<std::uint64_t>::max(), out);
    out += ' ';
    write_u64(0, out);
    out += ' ';
    write_bool(true, out);
    out += ' ';
    write_byte_list(std::vector<std::uint8_t>{144, 0, 255}, out);
    out += ' ';
    write_byte_list({}, out);
    out += ' ';
    write_u64_list(std::vector<std::uint64_t>{4096, 8192}, out);
    EXPECT_EQ(out, "18446744073709551615 0 true [144,0,255] [] [4096,8192]");
}

// Every record writer emits its keys in a fixed order with no whitespace. A NaN value becomes null
// while -0.0 keeps its sign. The largest u64 address is written in full, and hex inputs appear in
// decimal: 0x7ff0 is 32752 and 0x140000000 is 5368709120. An empty scan result still writes an
// empty matches array and zero counts.
TEST(RecordWriters, WriteEveryKeyInDeclaredOrder) {
    const MemoryMatch match{4096, 100.0, 100.0, DataType::Int32};
    const MemoryMatch odd{18446744073709551615ULL, std::nan(""), -0.0, DataType::Byte};
    const FrozenValue frozen{"hp", 1234, 0x7ff0, {0x64, 0, 0, 0}, "say \"\xC3\xA9t\xC3\xA9\"\n"};

    const struct {
        std::string written;
        const char* json;
    } cases[] = {
        {scan_result_to_json({}), R"({"matches":[],"total_scanned_bytes":0,"match_count":0})"},
        {scan_result_to_json({{match, odd}, 8192, 12}),
         R"({"matches":[{"address":4096,"prev_value":100.0,"current_value":100.0,"data_type":"Int32"},)"
         R"({"address":18446744073709551615,"prev_value":null,"current_value":-0.0,"data_type":"Byte"}],)"
         R"("total_scanned_bytes":8192,"match_count":12})"},
        {memory_matches_to_json({}), "[]"},
        {patch_record_to_json({4096, {0x74, 0x05}, {0x90, 0x90}, true}),
         R"({"address":4096,"original_bytes":[116,5],"patch_bytes":[144,144],"is_enabled":true})"},
        {process_infos_to_json(std::vector<ProcessInfo>{{42, "game.exe", "game.exe", 512}, {7, "", "", 0}}),
         R"([{"pid":42,"name":"game.exe","title":"game.exe","memory_mb":512},{"pid":7,"name":"","title":"","memory_mb":0}])"},
        {module_infos_to_json(std::vector<ModuleInfo>{{"game.exe", 0x140000000, 0x2000}}),
         R"([{"name":"game.exe","base_address":5368709120,"size":8192}])"},
        {frozen_values_to_json(std::vector<FrozenValue>{frozen}),
         "[{\"id\":\"hp\",\"pid\":1234,\"address\":32752,\"bytes\":[100,0,0,0],"
         "\"value_repr\":\"say \\\"\xC3\xA9t\xC3\xA9\\\"\\n\"}]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.json);
}

// An unset optional is written as null rather than left out, so every key is always present. A set
// but empty list, such as pointer_offsets = {}, is written as [], which is distinct from null.
// Numeric optionals go through the f64 writer: 2 becomes 2.0, and a set NaN or infinity is written
// as null. Plain string fields like name are written as "" when empty, whereas description, an
// optional, is null. In the trainer summaries, an empty cover_url is null.
TEST(RecordWriters, WriteCheatItemsWithEveryOptionalKey) {
    CheatItem gauge;
    gauge.id = "palworld_11";
    gauge.name = "Damage Multiplier Dial";
    gauge.description = "Scale outgoing damage from 1x to 10x.";
    gauge.category = "Arsenal & Supplies";
    gauge.cheat_type = CheatType::Gauge;
    gauge.hotkey = "Num .";
    gauge.value = 2;
    gauge.min_value = 1;
    gauge.max_value = 10;
    gauge.step = 0.5;

    CheatItem odd;
    odd.id = "";
    odd.cheat_type = CheatType::ButtonAction;
    odd.is_enabled = true;
    odd.hotkey = "";
    odd.pointer_offsets = std::vector<std::uint64_t>{};
    odd.min_value = std::nan("");
    odd.max_value = std::numeric_limits<double>::infinity();

    TrainerManifest manifest;
    manifest.id = "t1";
    manifest.title = "The \"Game\"";
    manifest.banner_url = "b.png";
    manifest.created_at = "2024";

    const struct {
        std::string written;
        const char* json;
    } cases[] = {
        {[&] { std::string out; serialize_cheat_item(gauge, out); return out; }(),
         R"({"id":"palworld_11","name":"Damage Multiplier Dial","description":"Scale outgoing damage from 1x to 10x.",)"
         R"("category":"Arsenal & Supplies","cheat_type":"gauge","hotkey":"Num .","is_enabled":false,"aob":null,)"
         R"("patch_enable":null,"patch_disable":null,"pointer_base":null,"pointer_offsets":null,"data_type":null,)"
         R"("value":2.0,"min_value":1.0,"max_value":10.0,"step":0.5,"default_value":null})"},
        {[&] { std::string out; serialize_cheat_item(odd, out); return out; }(),
         R"({"id":"","name":"","description":null,"category":"","cheat_type":"buttonaction","hotkey":"",)"
         R"("is_enabled":true,"aob":null,"patch_enable":null,"patch_disable":null,"pointer_base":null,)"
         R"("pointer_offsets":[],"data_type":null,"value":null,"min_value":null,"max_value":null,"step":null,)"
         R"("default_value":null})"},
        {trainer_manifest_to_json(TrainerManifest{"x", "T", "t.exe", "1", "me", {}, {}, {}, {}}),
         R"({"id":"x","title":"T","executable":"t.exe","version":"1","author":"me","cover_url":null,)"
         R"("banner_url":null,"cheats":[],"created_at":null})"},
        {trainer_manifest_to_json(manifest),
         R"({"id":"t1","title":"The \"Game\"","executable":"","version":"","author":"","cover_url":null,)"
         R"("banner_url":"b.png","cheats":[],"created_at":"2024"})"},
        {cloud_index_response_to_json({"1.0", "today", 0, {}}),
         R"({"version":"1.0","updated_at":"today","games_count":0,"trainers":[]})"},
        {cloud_index_response_to_json({"2", "", 26, {{"a", "A", "a.exe", "1", "me", 3, {}}, {"b", "B", "b.exe", "2", "", 0, "c.png"}}}),
         R"({"version":"2","updated_at":"","games_count":26,"trainers":[)"
         R"({"id":"a","title":"A","executable":"a.exe","version":"1","author":"me","cheats_count":3,"cover_url":null},)"
         R"({"id":"b","title":"B","executable":"b.exe","version":"2","author":"","cheats_count":0,"cover_url":"c.png"}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.json);
}

// Data types are written with their enum spelling as quoted strings. Cheat types come back as bare
// lower-case names, so the caller must quote them.
TEST(EnumNames, NameEveryVariant) {
    std::string out;
    for (auto type : {DataType::Int32, DataType::Int64, DataType::Float, DataType::Double, DataType::Int16, DataType::Byte}) {
        serialize_data_type(type, out);
    }
    EXPECT_EQ(out, R"("Int32""Int64""Float""Double""Int16""Byte")");
    EXPECT_EQ(serialize_cheat_type(CheatType::Toggle), "toggle");
    EXPECT_EQ(serialize_cheat_type(CheatType::Gauge), "gauge");
    EXPECT_EQ(serialize_cheat_type(CheatType::NixieCounter), "nixiecounter");
    EXPECT_EQ(serialize_cheat_type(CheatType::ButtonAction), "buttonaction");
}

} // namespace
} // namespace pv::records
