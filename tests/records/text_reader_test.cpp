/*
 * Tests the reader that builds records straight from JSON text. Each case compares either the
 * record written back as JSON or the error text, which names the fault with its line and column.
 * The message wording and the position counting are therefore fixed by these tests.
 */
#include "records/text_reader.hpp"

#include "records/json_write.hpp"

#include <gtest/gtest.h>

namespace pv::records {
namespace {

// Holds every required manifest key and leaves the object open, so each case appends one key and
// the closing brace.
const std::string manifest_head = R"({"id":"a","title":"b","executable":"c","version":"d","author":"e","cheats":[])";

// Gives the manifest rewritten as JSON on success, or else the error text, so both outcomes
// compare as one string.
std::string read_manifest(std::string_view body) {
    const auto manifest = deserialize_trainer_manifest(body);
    return manifest ? trainer_manifest_to_json(*manifest) : manifest.error();
}

TEST(TextReader, RefusesTextThatIsNotUtf8WhereItIsRead) {
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {manifest_head + ",\"cover_url\":\"a\xFF\"}", "invalid unicode code point at line 1 column 94"},
        {manifest_head + ",\"cover_url\":\"\\u0041\xC3\"}", "invalid unicode code point at line 1 column 99"},
        {manifest_head + ",\"cover_url\":\"\xED\xA0\x80\"}", "invalid unicode code point at line 1 column 95"},
        // A skipped value is only checked for its syntax.
        {manifest_head + ",\"skipped\":\"\xFF\xFE \\ud800\"}",
         R"({"id":"a","title":"b","executable":"c","version":"d","author":"e","cover_url":null,"banner_url":null,"cheats":[],"created_at":null})"},
        {manifest_head + ",\"cover_url\":\"K\\u00e4se \xC3\xA4\"}",
         "{\"id\":\"a\",\"title\":\"b\",\"executable\":\"c\",\"version\":\"d\",\"author\":\"e\",\"cover_url\":\"K\xC3\xA4se \xC3\xA4\","
         "\"banner_url\":null,\"cheats\":[],\"created_at\":null}"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_manifest(c.body), c.expected) << c.body;
}

// After the first syntax error (tru at column 76), the reader keeps that error. Later reads and
// finish() return the same message instead of resuming partway.
TEST(TextReader, StopsAtTheFirstFaultAndStaysSpent) {
    TextReader reader(R"([{"id":"c","name":"n","category":"x","cheat_type":"toggle","is_enabled":tru}] )");
    const auto items = deserialize_cheat_items(reader);
    ASSERT_FALSE(items);
    EXPECT_EQ(items.error(), "expected ident at line 1 column 76");
    EXPECT_EQ(deserialize_cheat_type(reader).error(), items.error());
    EXPECT_EQ(reader.finish().error(), items.error());
}

// One reader yields several whitespace-separated values in turn. A cheat type is accepted as a
// bare string or as a one-key object with a null value. A trainer summary can be read from an
// array in field order. finish() succeeds here, where only a trailing space is left.
TEST(TextReader, ReadsValuesOneAfterAnother) {
    TextReader reader(R"( "gauge" {"buttonaction":null} ["t","T","t.exe","1","me",2,"c.png"] )");
    EXPECT_EQ(deserialize_cheat_type(reader).value(), CheatType::Gauge);
    EXPECT_EQ(deserialize_cheat_type(reader).value(), CheatType::ButtonAction);
    const auto summary = deserialize_trainer_summary(reader);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->cheats_count, 2u);
    EXPECT_EQ(summary->cover_url, "c.png");
    EXPECT_TRUE(reader.finish());
}

// Arrays and objects both count toward the nesting limit. The tested value sits inside the outer
// object, so 126 inner levels are accepted and 127 are refused. An unclosed run of 100000 brackets
// is refused with the same message once the limit is hit.
TEST(TextReader, CountsEveryKindOfNestingAgainstTheLimit) {
    const std::string head = R"({"version":"1","updated_at":"","games_count":0,"trainers":[],"x":)";
    const struct {
        std::string nest;
        bool ok;
    } cases[] = {
        {std::string(126, '[') + std::string(126, ']'), true},
        {std::string(127, '[') + std::string(127, ']'), false},
        {[] { std::string s; for (int i = 0; i < 126; ++i) s += "{\"k\":"; s += "1"; for (int i = 0; i < 126; ++i) s += '}'; return s; }(), true},
        {[] { std::string s; for (int i = 0; i < 127; ++i) s += "{\"k\":"; s += "1"; for (int i = 0; i < 127; ++i) s += '}'; return s; }(), false},
        // Never closed: the limit ends the read long before the text does.
        {std::string(100000, '['), false},
    };
    for (const auto& c : cases) {
        const auto index = deserialize_cloud_index_response(head + c.nest + "}");
        EXPECT_EQ(bool(index), c.ok) << c.nest.size();
        if (!c.ok) {
            // Only the fixed start of the message is compared.
            EXPECT_EQ(index.error().substr(0, 24), "recursion limit exceeded");
        }
    }
}

} // namespace
} // namespace pv::records
