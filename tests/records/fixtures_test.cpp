// Runs every case of tests/fixtures/records/ (the folder the front-end tests read too) through
// the reader it names, and checks the error text or what the writer writes back.
#include "records/json_write.hpp"
#include "records/text_reader.hpp"
#include "records/value_reader.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pv::records {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every .json file below this folder, including those in subfolders, becomes one parameterised
// case.
const fs::path fixture_dir = fs::path(PV_SOURCE_DIR) / "tests/fixtures/records";

// What a read gave: the record written back, or the error text.
struct Outcome {
    bool ok = false;
    std::string text;
};

// A failed read becomes ok=false with the error text; a successful one becomes the writer's
// output, so both kinds of case compare plain strings.
template <typename T, typename Write>
Outcome outcome(const Result<T>& result, Write write) {
    if (!result) return {false, result.error()};
    std::string out;
    write(*result, out);
    return {true, out};
}

// Writes items as a JSON array through the given per-item writer: two items give "[a,b]", none
// give "[]".
template <typename T>
void write_list(const std::vector<T>& items, std::string& out, void (*one)(const T&, std::string&)) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) out += ',';
        one(items[i], out);
    }
    out += ']';
}

// Chooses the value reader by the case's record name; std::nullopt means there is no value reader
// for it, which the test reports as a failure.
std::optional<Outcome> read_with_value_reader(const std::string& record, const json& input) {
    if (record == "MemoryMatch") return outcome(deserialize_memory_match_from_value(input), serialize_memory_match);
    if (record == "MemoryMatch[]") {
        return outcome(deserialize_memory_matches_from_value(input),
                       [](const auto& items, std::string& out) { serialize_memory_matches(items, out); });
    }
    if (record == "PatchRecord") return outcome(deserialize_patch_record_from_value(input), serialize_patch_record);
    if (record == "DataType") return outcome(deserialize_data_type_from_value(input), serialize_data_type);
    // serialize_cheat_type returns the name without writing it, so write_string wraps it as a JSON
    // string.
    if (record == "CheatType") {
        return outcome(deserialize_cheat_type_from_value(input),
                       [](CheatType type, std::string& out) { write_string(serialize_cheat_type(type), out); });
    }
    if (record == "CheatItem") return outcome(deserialize_cheat_item_from_value(input), serialize_cheat_item);
    if (record == "CheatItem[]") {
        return outcome(deserialize_cheat_items_from_value(input),
                       [](const auto& items, std::string& out) { write_list(items, out, serialize_cheat_item); });
    }
    if (record == "TrainerManifest") {
        return outcome(deserialize_trainer_manifest_from_value(input), serialize_trainer_manifest);
    }
    return std::nullopt;
}

// A successful read still has to pass reader.finish(); if finish fails, its error replaces the
// success. A failed read keeps its own error, and finish is not called.
template <typename T, typename Write>
Outcome read_whole_text(std::string_view text, Result<T> (*read)(TextReader&), Write write) {
    TextReader reader(text);
    auto result = read(reader);
    if (result) {
        if (auto end = reader.finish(); !end) return {false, end.error()};
    }
    return outcome(result, write);
}

// CloudIndexResponse and TrainerManifest readers take the whole text themselves; the others read
// from a TextReader and go through read_whole_text.
std::optional<Outcome> read_with_text_reader(const std::string& record, std::string_view text) {
    if (record == "CloudIndexResponse") {
        return outcome(deserialize_cloud_index_response(text), serialize_cloud_index_response);
    }
    if (record == "TrainerManifest") return outcome(deserialize_trainer_manifest(text), serialize_trainer_manifest);
    if (record == "TrainerSummary") return read_whole_text(text, deserialize_trainer_summary, serialize_trainer_summary);
    if (record == "CheatItem") return read_whole_text(text, deserialize_cheat_item, serialize_cheat_item);
    if (record == "CheatItem[]") {
        return read_whole_text(text, deserialize_cheat_items,
                               [](const auto& items, std::string& out) { write_list(items, out, serialize_cheat_item); });
    }
    if (record == "CheatType") {
        return read_whole_text(text, deserialize_cheat_type,
                               [](CheatType type, std::string& out) { write_string(serialize_cheat_type(type), out); });
    }
    return std::nullopt;
}

// A missing folder yields no files and so no parameterised cases; FolderHoldsCases below then
// fails. Sorting keeps the case order stable between runs.
std::vector<fs::path> fixture_files() {
    std::vector<fs::path> files;
    if (!fs::is_directory(fixture_dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(fixture_dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A file that is not valid JSON makes json::parse throw, which fails the case that loads it.
json load(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

class RecordFixture : public testing::TestWithParam<fs::path> {};

TEST_P(RecordFixture, ReadsAsExpected) {
    const json fixture = load(GetParam());
    const std::string reader = fixture.at("reader");
    const std::string record = fixture.at("record");
    const json& input = fixture.at("input");
    // A case must hold exactly one of "written" and "error"; having both or neither is rejected
    // before reading.
    ASSERT_NE(fixture.contains("written"), fixture.contains("error")) << "a case expects either text or an error";

    // For the text reader, "input" must be a JSON string; get_ref throws if it is not.
    const auto got = reader == "value" ? read_with_value_reader(record, input)
                                       : read_with_text_reader(record, input.get_ref<const std::string&>());
    ASSERT_TRUE(got) << "no " << reader << " reader for " << record;
    if (fixture.contains("error")) {
        EXPECT_FALSE(got->ok) << got->text;
        EXPECT_EQ(got->text, fixture.at("error").get<std::string>());
        return;
    }
    ASSERT_TRUE(got->ok) << got->text;
    const std::string written = fixture.at("written");
    EXPECT_EQ(got->text, written);

    // What the writer wrote reads back as the same record with either reader that knows it.
    if (const auto again = read_with_value_reader(record, json::parse(written))) {
        EXPECT_TRUE(again->ok) << again->text;
        EXPECT_EQ(again->text, written);
    }
    if (const auto again = read_with_text_reader(record, written)) {
        EXPECT_TRUE(again->ok) << again->text;
        EXPECT_EQ(again->text, written);
    }
}

std::string case_name(const testing::TestParamInfo<fs::path>& info) {
    // The path relative to the folder, without ".json", with every character that is not a letter
    // or digit turned into '_': "cheat/bad-type.json" becomes "cheat_bad_type".
    std::string name = fs::relative(info.param, fixture_dir).replace_extension().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// fixture_files() runs once, when the suite is instantiated, so files added later in the run are
// not picked up.
INSTANTIATE_TEST_SUITE_P(Records, RecordFixture, testing::ValuesIn(fixture_files()), case_name);

TEST(RecordFixtures, FolderHoldsCases) { EXPECT_FALSE(fixture_files().empty()) << fixture_dir; }

} // namespace
} // namespace pv::records
