/*
 * Drives dispatch_command_with over a fake process. Each request names a command and carries
 * arguments, and its one answer arrives through a RecordingReply as "ok: " with the JSON result or
 * "error: " with the message. The Dispatch fixture gives the fake one 4 KiB region at 0x10000 and
 * one listed process, then points the services at it. Its send helpers block until the answer
 * comes. The tests cover the command table, argument errors and their order, the bytes writes
 * leave, scans and the match lists they answer with, patches, freezes, and catalogue commands,
 * which answer from another thread.
 */
#include "lib/commands.hpp"

#include "import/ce_table.hpp"
#include "memory/fake_process.hpp"
#include "memory/freezer.hpp"
#include "records/json_write.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace pv::lib {
namespace {

using Json = nlohmann::json;
using memory::testing::FakeProcess;

// 4242, the pid listed for the fake's one process; any other pid, such as 1, names no process.
constexpr std::uint32_t target_pid = FakeProcess::default_pid;
// Start of the fixture's region; requests give addresses in decimal, so 65552 is base+0x10 and
// 65792 is base+0x100.
constexpr std::uint64_t base = 0x10000;

// Records the one answer of a request: "ok: <json>" or "error: <text>", and the thread it came from.
class RecordingReply final : public shell::InvokeReply {
public:
    // Every answer method funnels into answer(), so only the first answer of a request is kept,
    // whichever method gave it.
    void resolve(std::string json) override { answer("ok: " + json); }
    // The list is stored before the answer is released, so once wait() returns, matches() already
    // holds it.
    void resolve_matches(std::string json, shell::MatchList list) override {
        {
            std::lock_guard lock(mutex_);
            matches_ = std::move(list);
        }
        answer("ok: " + json);
    }
    void reject(std::string message) override { answer("error: " + message); }

    bool answered() const {
        std::lock_guard lock(mutex_);
        return count_ > 0;
    }
    // Blocks up to 20 seconds for the first answer and records a failure when none came.
    std::string wait() {
        EXPECT_EQ(future_.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "no answer came";
        return future_.get();
    }
    // The thread that gave the first answer, used to see that catalogue commands answer off the
    // caller's thread.
    std::thread::id thread() const {
        std::lock_guard lock(mutex_);
        return thread_;
    }
    // Counts every answer, second and later ones included; a request must get exactly one.
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // The match list a scan's answer was resolved with; none for any other answer.
    shell::MatchList matches() const {
        std::lock_guard lock(mutex_);
        return matches_;
    }

private:
    // Counts every call but keeps only the first, since a promise's value may be set only once;
    // later answers only raise the count.
    void answer(std::string text) {
        std::lock_guard lock(mutex_);
        if (count_++ == 0) {
            thread_ = std::this_thread::get_id();
            promise_.set_value(std::move(text));
        }
    }

    mutable std::mutex mutex_;
    int count_ = 0;
    std::thread::id thread_;
    shell::MatchList matches_;
    // Declared before future_, so it already exists when future_'s initialiser takes its future.
    std::promise<std::string> promise_;
    std::future<std::string> future_ = promise_.get_future();
};

class Dispatch : public ::testing::Test {
protected:
    Dispatch() {
        // Reading three bytes at 65552 gives 144,144,0, the two 0x90 set here and the next byte.
        std::vector<std::uint8_t>& bytes = process_.add_region(base, 0x1000);
        bytes[0x10] = 0x90;
        bytes[0x11] = 0x90;
        process_.set_processes({{target_pid, "game.exe", "game.exe", 12}});
        // Commands reach memory only through this pointer, so every read and write in the tests
        // lands in the fake.
        services_.access = &process_;
        // Nothing listens there, so a catalogue exchange fails at once.
        services_.client.base_url = "https://127.0.0.1:9/api/v1";
    }

    // Sends one request whose arguments are `args` (JSON text) and waits for its answer.
    std::string send(std::string_view name, std::string_view args) {
        // The JSON text is parsed into a tree body; the request text itself never reaches the
        // command.
        return send_body(name, shell::InvokeBody::from_json(Json::parse(args)));
    }

    std::string send_body(std::string_view name, shell::InvokeBody body) {
        return send_for_matches(name, std::move(body)).answer;
    }

    // A request's answer and the match list it was resolved with (none but for a scan).
    struct Answered {
        std::string answer;
        shell::MatchList matches;
    };

    Answered send_for_matches(std::string_view name, shell::InvokeBody body) {
        auto reply = std::make_shared<RecordingReply>();
        // A name the table does not hold returns false and the reply is never answered, so there
        // is nothing to wait for.
        if (!dispatch_command_with(services_, name, std::move(body), reply)) return {"not handled", nullptr};
        std::string answer = reply->wait();
        // Checked after the wait, so a second answer given before the first was read shows up
        // here.
        EXPECT_EQ(reply->count(), 1) << name;
        return {std::move(answer), reply->matches()};
    }

    // The process-wide freezer writes through the fake: nothing of it may stay frozen after it.
    ~Dispatch() override {
        for (const auto& frozen : memory::list_frozen()) memory::unfreeze_value(frozen.id);
    }

    FakeProcess process_;
    Services services_;
};

// The order of the names is checked too, not only the set.
TEST(CommandTable, HoldsTheTwentyOneCommandsByName) {
    const std::vector<std::string_view> expected{
        "list_processes_cmd",     "get_modules_cmd",        "read_memory_cmd",       "write_memory_int32_cmd",
        "write_memory_float_cmd", "first_scan_cmd",         "next_scan_cmd",         "wizard_first_scan_cmd",
        "wizard_next_scan_cmd",   "scan_aob_cmd",           "generate_aob_cmd",      "apply_aob_patch_cmd",
        "revert_aob_patch_cmd",   "freeze_value_int32_cmd", "freeze_value_float_cmd", "unfreeze_value_cmd",
        "list_frozen_cmd",        "parse_ce_table_cmd",     "fetch_cloud_index_cmd", "fetch_cloud_trainer_cmd",
        "submit_cloud_cheat_cmd"};
    const auto names = command_names();
    EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()), expected);
}

// Names match exactly: a change of case or a surrounding blank makes a name unknown, and the reply
// stays unanswered.
TEST_F(Dispatch, NamesThatMatchNoCommandExactlyAreNotHandled) {
    for (const char* name : {"First_Scan_Cmd", "first_scan_cmd ", " list_frozen_cmd", "list_frozen", "", "LIST_FROZEN_CMD"}) {
        auto reply = std::make_shared<RecordingReply>();
        EXPECT_FALSE(dispatch_command_with(services_, name, {}, reply)) << name;
        EXPECT_FALSE(reply->answered()) << name;
    }
}

struct RequestCase {
    const char* command;
    const char* args;
    const char* answer;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.command << " " << c.args; }

class Request : public Dispatch, public ::testing::WithParamInterface<RequestCase> {};

// Each row is one request on a fresh fixture. Rows with pid 1 show that an absent process gets a
// null, false or empty answer rather than an error.
TEST_P(Request, IsAnsweredAsTheTableSays) { EXPECT_EQ(send(GetParam().command, GetParam().args), GetParam().answer); }

// A read of size 0 answers null, and an apply whose pattern "12 34 56" is not found answers a
// fixed text. A freeze accepts the pid 4000000000, which names no process. Unfreezing an id never
// frozen answers false, and parse_ce_table reports the missing fileName.
INSTANTIATE_TEST_SUITE_P(Commands, Request, ::testing::ValuesIn(std::vector<RequestCase>{
    {"list_processes_cmd", R"({"unknown":1})", R"(ok: [{"pid":4242,"name":"game.exe","title":"game.exe","memory_mb":12}])"},
    {"get_modules_cmd", R"({})", "error: invalid args `pid` for command `get_modules_cmd`: command get_modules_cmd missing required key pid"},
    {"get_modules_cmd", R"({"pid":"12"})", "error: invalid args `pid` for command `get_modules_cmd`: invalid type: string \"12\", expected u32"},
    {"get_modules_cmd", R"({"pid":-1})", "error: invalid args `pid` for command `get_modules_cmd`: invalid value: integer `-1`, expected u32"},
    {"get_modules_cmd", R"({"Pid":1})", "error: invalid args `pid` for command `get_modules_cmd`: command get_modules_cmd missing required key pid"},
    {"read_memory_cmd", R"({"pid":4242,"address":65552,"size":3})", "ok: [144,144,0]"},
    {"read_memory_cmd", R"({"pid":4242,"address":65552,"size":0})", "ok: null"},
    {"read_memory_cmd", R"({"pid":1,"address":65552,"size":4})", "ok: null"},
    {"read_memory_cmd", R"({"pid":4242,"address":65552,"size":1.0})", "error: invalid args `size` for command `read_memory_cmd`: invalid type: floating point `1.0`, expected usize"},
    {"write_memory_int32_cmd", R"({"pid":4242,"address":65536,"value":2147483648})", "error: invalid args `value` for command `write_memory_int32_cmd`: invalid value: integer `2147483648`, expected i32"},
    {"write_memory_int32_cmd", R"({"pid":4242,"address":65536,"value":1.5})", "error: invalid args `value` for command `write_memory_int32_cmd`: invalid type: floating point `1.5`, expected i32"},
    {"write_memory_int32_cmd", R"({"pid":1,"address":65536,"value":1})", "ok: false"},
    {"write_memory_float_cmd", R"({"pid":4242,"address":65536,"value":"1"})", "error: invalid args `value` for command `write_memory_float_cmd`: invalid type: string \"1\", expected f32"},
    {"first_scan_cmd", R"({"pid":4242,"targetValue":null,"dataType":"Int32"})", "error: invalid args `targetValue` for command `first_scan_cmd`: invalid type: null, expected f64"},
    {"first_scan_cmd", R"({"pid":4242,"targetValue":5,"dataType":5})", "error: invalid args `dataType` for command `first_scan_cmd`: invalid type: integer `5`, expected a string"},
    {"first_scan_cmd", R"({"pid":1,"targetValue":5,"dataType":"Int32"})", R"(ok: {"matches":[],"total_scanned_bytes":0,"match_count":0})"},
    {"next_scan_cmd", R"({"pid":4242,"currentMatches":{},"conditionType":"Exact"})", "error: invalid args `currentMatches` for command `next_scan_cmd`: invalid type: map, expected a sequence"},
    {"next_scan_cmd", R"({"pid":4242,"currentMatches":[[4096,100,100]],"conditionType":"Exact"})", "error: invalid args `currentMatches` for command `next_scan_cmd`: invalid length 3, expected struct MemoryMatch with 4 elements"},
    {"next_scan_cmd", R"({"pid":4242,"currentMatches":[],"conditionType":"Exact","val1":"1"})", "error: invalid args `val1` for command `next_scan_cmd`: invalid type: string \"1\", expected f64"},
    {"wizard_next_scan_cmd", R"({"pid":4242,"currentMatches":[],"conditionType":"exact","exactVal":[]})", "error: invalid args `exactVal` for command `wizard_next_scan_cmd`: invalid type: sequence, expected f64"},
    {"scan_aob_cmd", R"({"pid":4242,"pattern":"90 90"})", "ok: []"},
    {"scan_aob_cmd", R"({"pid":4242})", "error: invalid args `pattern` for command `scan_aob_cmd`: command scan_aob_cmd missing required key pattern"},
    {"generate_aob_cmd", R"({"pid":1,"address":65536,"size":8})", "ok: null"},
    {"apply_aob_patch_cmd", R"({"pid":4242,"aobPattern":"12 34 56","patchHex":"90"})", "error: Failed to apply AoB patch"},
    {"apply_aob_patch_cmd", R"({"pid":4242,"aobPattern":"12 34 56"})", "error: invalid args `patchHex` for command `apply_aob_patch_cmd`: command apply_aob_patch_cmd missing required key patchHex"},
    {"revert_aob_patch_cmd", R"({"pid":4242,"record":null})", "error: invalid args `record` for command `revert_aob_patch_cmd`: invalid type: null, expected struct PatchRecord"},
    {"revert_aob_patch_cmd", R"({"pid":4242,"record":{"address":65536,"original_bytes":[256],"patch_bytes":[],"is_enabled":true}})", "error: invalid args `record` for command `revert_aob_patch_cmd`: invalid value: integer `256`, expected u8"},
    {"freeze_value_float_cmd", R"({"id":"ghost","pid":4000000000,"address":4096,"value":1})", "ok: true"},
    {"freeze_value_int32_cmd", R"({"id":7,"pid":4242,"address":4096,"value":1})", "error: invalid args `id` for command `freeze_value_int32_cmd`: invalid type: integer `7`, expected a string"},
    {"unfreeze_value_cmd", R"({"id":"never-frozen"})", "ok: false"},
    {"parse_ce_table_cmd", R"({"xmlContent":"<CheatTable/>"})", "error: invalid args `fileName` for command `parse_ce_table_cmd`: command parse_ce_table_cmd missing required key fileName"},
}));

// Arguments are read in the command's own order, pid, address, value, whatever order the JSON keys
// take, and the first failure ends the request. write_count stays 0, so no write happens when any
// argument fails.
TEST_F(Dispatch, OnlyTheFirstBadArgumentInTableOrderIsReported) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"pid":"1","address":-1,"value":1.5})", "invalid args `pid` for command `write_memory_int32_cmd`: invalid type: string \"1\", expected u32"},
        {R"({"pid":1,"address":-1,"value":1.5})", "invalid args `address` for command `write_memory_int32_cmd`: invalid value: integer `-1`, expected u64"},
        {R"({"value":1.5,"address":1,"pid":1})", "invalid args `value` for command `write_memory_int32_cmd`: invalid type: floating point `1.5`, expected i32"},
        {R"({})", "invalid args `pid` for command `write_memory_int32_cmd`: command write_memory_int32_cmd missing required key pid"},
    };
    for (const auto& [args, error] : cases) {
        EXPECT_EQ(send("write_memory_int32_cmd", args), std::string("error: ") + error) << args;
        EXPECT_EQ(process_.write_count(), 0u);
    }
}

TEST_F(Dispatch, WritesTheLittleEndianBytesOfTheValue) {
    struct Case {
        const char* command;
        const char* value;
        std::vector<std::uint8_t> bytes;
    };
    // Float 100 is 0x42C80000, so its bytes come low first as 00 00 C8 42. 1e39 is too large for a
    // float and is written as +infinity, 0x7F800000, and -0.0 sets only the sign bit.
    const Case cases[] = {
        {"write_memory_int32_cmd", "100", {0x64, 0x00, 0x00, 0x00}},
        {"write_memory_int32_cmd", "-5", {0xFB, 0xFF, 0xFF, 0xFF}},
        {"write_memory_int32_cmd", "-2147483648", {0x00, 0x00, 0x00, 0x80}},
        {"write_memory_float_cmd", "100", {0x00, 0x00, 0xC8, 0x42}},
        {"write_memory_float_cmd", "1.5", {0x00, 0x00, 0xC0, 0x3F}},
        {"write_memory_float_cmd", "3", {0x00, 0x00, 0x40, 0x40}},
        {"write_memory_float_cmd", "-0.0", {0x00, 0x00, 0x00, 0x80}},
        {"write_memory_float_cmd", "1e39", {0x00, 0x00, 0x80, 0x7F}},
    };
    for (const Case& c : cases) {
        // Fills the four bytes with 0xAA first, so each case shows every byte its own write
        // changed and nothing left from the case before.
        process_.poke_bytes(base + 0x100, std::vector<std::uint8_t>{0xAA, 0xAA, 0xAA, 0xAA});
        const std::string args = std::string(R"({"pid":4242,"address":65792,"value":)") + c.value + "}";
        EXPECT_EQ(send(c.command, args), "ok: true") << c.command << " " << c.value;
        EXPECT_EQ(process_.peek(base + 0x100, 4), c.bytes) << c.command << " " << c.value;
    }
}

// With a bytes payload every named argument fails, but list_frozen_cmd takes none and still
// answers a list.
TEST_F(Dispatch, ABytesPayloadFailsEveryArgumentButRunsACommandWithoutAny) {
    EXPECT_EQ(send_body("get_modules_cmd", shell::InvokeBody::from_bytes({1, 2})),
              "error: invalid args `pid` for command `get_modules_cmd`: command get_modules_cmd expected a value for "
              "key pid but the IPC call used a bytes payload");
    EXPECT_EQ(send_body("list_frozen_cmd", shell::InvokeBody::from_bytes({1, 2})).substr(0, 5), "ok: [");
    EXPECT_EQ(send_body("fetch_cloud_trainer_cmd", shell::InvokeBody::from_bytes({})),
              "error: invalid args `gameId` for command `fetch_cloud_trainer_cmd`: command fetch_cloud_trainer_cmd "
              "expected a value for key gameId but the IPC call used a bytes payload");
}

// The whole text is lower-cased and must then equal a name exactly; anything else, spacing,
// aliases and empty text included, falls back to Int32.
TEST(DataTypeText, IsFullyLowerCasedThenMatchedExactly) {
    using records::DataType;
    const std::pair<const char*, DataType> cases[] = {
        {"Int32", DataType::Int32},   {"int64", DataType::Int64},    {"INT64", DataType::Int64},
        {"Float", DataType::Float},   {"FLOAT", DataType::Float},    {"float", DataType::Float},
        {"DOUBLE", DataType::Double}, {"Int16", DataType::Int16},    {"BYTE", DataType::Byte},
        {"Int 64", DataType::Int32},  {"long", DataType::Int32},     {"", DataType::Int32},
        {"int8", DataType::Int32},    {"4 bytes", DataType::Int32},  {" float", DataType::Int32},
        // U+0130 lower-cases to "i" and a combining dot, so the text is no "int64".
        {"\xC4\xB0NT64", DataType::Int32},
        {"FLOA\xE2\x80\x8BT", DataType::Int32},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(data_type_from_text(text), type) << text;
}

// The double sits at 66048, base+0x200, and the scan covers the one 4096-byte region. "Int 64"
// reads as Int32, so the same value is not found.
TEST_F(Dispatch, FirstScanSearchesTheTypeTheTextNames) {
    double value = 1234.5;
    process_.poke(base + 0x200, value);
    const std::string found = R"(ok: {"matches":[{"address":66048,"prev_value":1234.5,"current_value":1234.5,"data_type":"Double"}],"total_scanned_bytes":4096,"match_count":1})";
    EXPECT_EQ(send("first_scan_cmd", R"({"pid":4242,"targetValue":1234.5,"dataType":"DOUBLE"})"), found);
    EXPECT_EQ(send("first_scan_cmd", R"({"pid":4242,"targetValue":1234.5,"dataType":"double"})"), found);
    EXPECT_EQ(send("first_scan_cmd", R"({"pid":4242,"targetValue":1234.5,"dataType":"Int 64"})"),
              R"(ok: {"matches":[],"total_scanned_bytes":4096,"match_count":0})");
}

// For each scan, the list it resolved with, written out through memory_matches_to_json, must equal
// the list in its answer text. Wizard answers are a bare array and the others an object with
// "matches". A command that is no scan resolves with no list.
TEST_F(Dispatch, EveryScanAnswersWithTheMatchListItsTextWasWrittenFrom) {
    // A value the plain reader leaves to the tree reader, and one of each wizard type.
    double huge = 1e305;
    process_.poke(base + 0x200, huge);
    std::int32_t small = 6;
    process_.poke(base + 0x300, small);
    const std::string huge_list = R"([{"address":66048,"prev_value":1e305,"current_value":1e305,"data_type":"Double"}])";
    const std::string small_list = R"([{"address":66304,"prev_value":6,"current_value":6,"data_type":"Int32"}])";
    const std::pair<std::string_view, std::string> cases[] = {
        {"first_scan_cmd", R"({"pid":4242,"targetValue":1e305,"dataType":"Double"})"},
        {"next_scan_cmd", R"({"pid":4242,"conditionType":"unchanged","currentMatches":)" + huge_list + "}"},
        {"wizard_first_scan_cmd", R"({"pid":4242,"targetValue":6})"},
        {"wizard_next_scan_cmd", R"({"pid":4242,"conditionType":"unchanged","currentMatches":)" + small_list + "}"},
    };
    for (const auto& [command, args] : cases) {
        const auto [text, matches] = send_for_matches(command, shell::InvokeBody::from_json(Json::parse(args)));
        const Json answer = Json::parse(text.substr(std::string_view("ok: ").size()));
        const Json& listed = answer.is_array() ? answer : answer["matches"];
        ASSERT_FALSE(listed.empty()) << command;
        ASSERT_NE(matches, nullptr) << command;
        // Both sides are parsed before comparing, so spacing and number spelling, such as 1e305
        // against 1e+305, do not count.
        EXPECT_EQ(Json::parse(records::memory_matches_to_json(*matches)), listed) << command;
    }
    EXPECT_EQ(send_for_matches("list_frozen_cmd", {}).matches, nullptr);
}

// The list attached with set_matches replaces the one in the body's JSON: the answer holds the
// double at 66048, not the Int32 at 66304 that the text names. A next scan reports 0 bytes
// scanned.
TEST_F(Dispatch, ANextScanNarrowsTheListPutInItsRequestRatherThanTheOneSent) {
    double huge = 1e305;
    process_.poke(base + 0x200, huge);
    shell::InvokeBody body = shell::InvokeBody::from_json(Json::parse(
        R"({"pid":4242,"conditionType":"unchanged","currentMatches":[{"address":66304,"prev_value":0,"current_value":0,"data_type":"Int32"}]})"));
    body.set_matches("currentMatches", std::make_shared<const std::vector<records::MemoryMatch>>(
                                           std::vector<records::MemoryMatch>{{66048, 1e305, 1e305, records::DataType::Double}}));
    EXPECT_EQ(send_body("next_scan_cmd", std::move(body)),
              R"(ok: {"matches":[{"address":66048,"prev_value":1e+305,"current_value":1e+305,"data_type":"Double"}],"total_scanned_bytes":0,"match_count":1})");
}

// Omitted and null val1 and val2 give the same answer, and the unchanged 77 at base+0x300 stays a
// match.
TEST_F(Dispatch, LeftOutAndNullOptionalValuesMeanTheSame) {
    std::int32_t value = 77;
    process_.poke(base + 0x300, value);
    const char* matches = R"([{"address":66304,"prev_value":77,"current_value":77,"data_type":"Int32"}])";
    const std::string without = send("next_scan_cmd", std::string(R"({"pid":4242,"conditionType":"Unchanged","currentMatches":)") + matches + "}");
    const std::string with_null = send("next_scan_cmd", std::string(R"({"pid":4242,"conditionType":"Unchanged","val1":null,"val2":null,"currentMatches":)") + matches + "}");
    EXPECT_EQ(without, with_null);
    EXPECT_NE(without.find(R"("match_count":1)"), std::string::npos) << without;
}

// The record is taken as an object or as a four-element array in field order. The bytes at
// base+0x10 are set to 90 90 before each revert, so each one is seen writing 1 and 2 back.
TEST_F(Dispatch, ARevertRecordReadsTheSameAsObjectOrArray) {
    for (const char* record : {R"({"address":65552,"original_bytes":[1,2],"patch_bytes":[144,144],"is_enabled":true})",
                               R"([65552,[1,2],[144,144],true])"}) {
        process_.poke_bytes(base + 0x10, std::vector<std::uint8_t>{0x90, 0x90});
        EXPECT_EQ(send("revert_aob_patch_cmd", std::string(R"({"pid":4242,"record":)") + record + "}"), "ok: true");
        EXPECT_EQ(process_.peek(base + 0x10, 2), (std::vector<std::uint8_t>{1, 2})) << record;
    }
}

// A second, executable region holds the pattern at 0x20040, which is 131136. The record keeps only
// as many original bytes as the patch has: 74 05 under EB 05.
TEST_F(Dispatch, AnAppliedPatchComesBackAsItsRecord) {
    EXPECT_EQ(send("apply_aob_patch_cmd", R"({"pid":4242,"aobPattern":"90 90","patchHex":"EB 01"})"),
              "error: Failed to apply AoB patch") << "the fake's region is not executable";
    process_.add_region(0x20000, 0x1000, memory::protection::execute_read_write);
    process_.poke_bytes(0x20040, std::vector<std::uint8_t>{0x74, 0x05, 0x90});
    EXPECT_EQ(send("apply_aob_patch_cmd", R"({"pid":4242,"aobPattern":"74 05 90","patchHex":"EB 05"})"),
              R"(ok: {"address":131136,"original_bytes":[116,5],"patch_bytes":[235,5],"is_enabled":true})");
}

// The freezer takes a pid that names no process. The listing shows the value's little-endian
// bytes, -5 as 251,255,255,255, and its text. Releasing answers true once, then false because the
// id is gone.
TEST_F(Dispatch, FrozenValuesAreListedAndReleasedByTheirId) {
    EXPECT_EQ(send("freeze_value_int32_cmd", R"({"id":"dispatch-test","pid":4000000001,"address":4096,"value":-5})"), "ok: true");
    const std::string listed = send("list_frozen_cmd", "{}");
    EXPECT_NE(listed.find(R"({"id":"dispatch-test","pid":4000000001,"address":4096,"bytes":[251,255,255,255],"value_repr":"-5"})"),
              std::string::npos) << listed;
    EXPECT_EQ(send("unfreeze_value_cmd", R"({"id":"dispatch-test"})"), "ok: true");
    EXPECT_EQ(send("unfreeze_value_cmd", R"({"id":"dispatch-test"})"), "ok: false");
}

// 65568 and 65572 are base+0x20 and base+0x24, next to each other, so one eight-byte peek sees
// both: 777 is 0x309 (09 03 00 00) and 1.5f is 00 00 C0 3F.
TEST_F(Dispatch, FreezesWriteThroughTheGivenProcessAccess) {
    EXPECT_EQ(send("freeze_value_int32_cmd", R"({"id":"hp","pid":4242,"address":65568,"value":777})"), "ok: true");
    EXPECT_EQ(send("freeze_value_float_cmd", R"({"id":"speed","pid":4242,"address":65572,"value":1.5})"), "ok: true");
    const auto held = [&] {
        return process_.peek(base + 0x20, 8) == std::vector<std::uint8_t>{0x09, 0x03, 0, 0, 0, 0, 0xC0, 0x3F};
    };
    // The values are already in place once the freeze commands have answered.
    EXPECT_TRUE(held());
    // Clears both values at once, then polls every 5 ms for up to 5 seconds for the writer to
    // restore them.
    process_.poke<std::uint64_t>(base + 0x20, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!held() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(held()) << "the writer puts the values back";
    EXPECT_EQ(send("unfreeze_value_cmd", R"({"id":"hp"})"), "ok: true");
    EXPECT_EQ(send("unfreeze_value_cmd", R"({"id":"speed"})"), "ok: true");
}

// With access denied, each scan fails with the pid and the fake's reason; a pid that names no
// process still answers empty.
TEST_F(Dispatch, ScansOfAProcessThatMayNotBeReadAnswerTheReason) {
    process_.deny_access("Operation not permitted");
    const std::string error = "error: Cannot read the memory of process 4242: Operation not permitted";
    EXPECT_EQ(send("first_scan_cmd", R"({"pid":4242,"targetValue":5,"dataType":"Int32"})"), error);
    EXPECT_EQ(send("wizard_first_scan_cmd", R"({"pid":4242,"targetValue":5})"), error);
    EXPECT_EQ(send("scan_aob_cmd", R"({"pid":4242,"pattern":"90 90"})"), error);
    // A process that does not exist keeps the empty answers.
    EXPECT_EQ(send("first_scan_cmd", R"({"pid":1,"targetValue":5,"dataType":"Int32"})"),
              R"(ok: {"matches":[],"total_scanned_bytes":0,"match_count":0})");
    EXPECT_EQ(send("wizard_first_scan_cmd", R"({"pid":1,"targetValue":5})"), "ok: []");
    EXPECT_EQ(send("scan_aob_cmd", R"({"pid":1,"pattern":"90 90"})"), "ok: []");
}

TEST_F(Dispatch, TheImportsErrorTextIsPassedOnUnchanged) {
    const char* xml = "<CheatTable><CheatEntries></CheatTable>";
    // The expected text comes from parse_ce_table itself on the same broken XML, so the command
    // may add only the "error: " prefix.
    const auto expected = import::parse_ce_table(xml, "broken.CT");
    ASSERT_FALSE(expected.ok());
    EXPECT_EQ(send("parse_ce_table_cmd", Json{{"xmlContent", xml}, {"fileName", "broken.CT"}}.dump()),
              "error: " + expected.error());
}

// Catalogue commands answer from another thread, argument errors included, which the reply's
// thread id shows. An empty manifest array fails on length, since the array form needs nine
// elements. The last two cases get past their arguments and reach the client.
TEST_F(Dispatch, CatalogueCommandsAnswerFromTheirTaskArgumentErrorsIncluded) {
    const std::pair<const char*, const char*> cases[] = {
        {"fetch_cloud_trainer_cmd", R"({"gameId":5})"},
        {"submit_cloud_cheat_cmd", R"({"manifest":null})"},
        {"submit_cloud_cheat_cmd", R"({"manifest":[]})"},
        {"fetch_cloud_index_cmd", R"({})"},
        {"fetch_cloud_trainer_cmd", R"({"gameId":"elden_ring"})"},
    };
    const std::string expected[] = {
        "error: invalid args `gameId` for command `fetch_cloud_trainer_cmd`: invalid type: integer `5`, expected a string",
        "error: invalid args `manifest` for command `submit_cloud_cheat_cmd`: invalid type: null, expected struct TrainerManifest",
        "error: invalid args `manifest` for command `submit_cloud_cheat_cmd`: invalid length 0, expected struct TrainerManifest with 9 elements",
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto reply = std::make_shared<RecordingReply>();
        ASSERT_TRUE(dispatch_command_with(services_, cases[i].first, shell::InvokeBody::from_json(Json::parse(cases[i].second)), reply));
        const std::string answer = reply->wait();
        EXPECT_NE(reply->thread(), std::this_thread::get_id()) << cases[i].first;
        if (i < std::size(expected)) EXPECT_EQ(answer, expected[i]);
        // Nothing listens at the test's address: the exchange fails with the client's own text.
        else EXPECT_EQ(answer.substr(0, 7), "error: ") << answer;
    }
}

} // namespace
} // namespace pv::lib

// The freeze commands start the process-wide freezer, whose writer thread runs until the process
// ends: the test ends the process the way the program does, without running the destructors of
// objects that thread may still use.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // std::_Exit flushes no stdio buffers, so stdout is flushed first to keep the printed test
    // results.
    std::fflush(stdout);
    std::_Exit(status);
}
