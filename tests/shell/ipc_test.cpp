/*
 * Tests the bridge's request reader, the store of kept match lists, the command dispatcher and the
 * origin check. parse_invoke_message turns request text into a name, a body holding either
 * arguments or bytes, and two optional numbers that name kept match lists. attach_kept_matches
 * then uses a KeptMatchLists to put a stored list into that body. KeptMatchLists is used in a
 * fixed order: claim a number for a request, then keep the answer at the place that claim
 * returned, while begin_load drops everything. handle_invoke passes a parsed message to a handler
 * and answers with a not-found error when the handler declines it.
 */
#include "shell/ipc.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pv::shell {
namespace {

// Records each answer with an ok or error prefix, so a test can compare every answer a handler
// gave, and how many there were.
class Recorder final : public InvokeReply {
public:
    void resolve(std::string json) override { answers.push_back("ok: " + json); }
    void reject(std::string message) override { answers.push_back("error: " + message); }
    std::vector<std::string> answers;
};

TEST(BridgeMessage, CarriesTheNameAndTheArgumentsOrTheBytes) {
    struct Case {
        const char* text;
        const char* name;
        const char* pid;  // the "pid" argument as JSON, "" when there is none
        bool bytes;
    };
    // A repeated key takes its last value: pid 1 then 2 gives "2", and cmd "x" then "y" gives "y".
    // Names are kept exactly as sent, with their case and trailing space, and escapes are
    // resolved. Null arguments give no pid.
    const Case cases[] = {
        {R"({"cmd":"get_modules_cmd","args":{"pid":12}})", "get_modules_cmd", "12", false},
        {R"({"cmd":"list_frozen_cmd"})", "list_frozen_cmd", "", false},
        {R"({"cmd":"get_modules_cmd","args":null})", "get_modules_cmd", "", false},
        {R"({"cmd":"get_modules_cmd","bytes":[0,255,7]})", "get_modules_cmd", "", true},
        {R"({"cmd":"First_Scan_Cmd ","args":{"pid":1,"pid":2}})", "First_Scan_Cmd ", "2", false},
        {R"({"cmd":"a\u0062c","args":{"pid":1}})", "abc", "1", false},
        {R"({"cmd":"x","args":{"pid":1},"cmd":"y"})", "y", "1", false},
        {" {\"cmd\" : \"x\" , \"args\" : { \"pid\" : [ 1 , { \"a\" : null } ] } } ", "x", "[1,{\"a\":null}]", false},
        {R"({"cmd":"x","args":{"pid":"\u00e9t\u00e9"}})", "x", "\"\xc3\xa9t\xc3\xa9\"", false},
    };
    for (const Case& c : cases) {
        auto message = parse_invoke_message(c.text);
        ASSERT_TRUE(message.ok()) << c.text;
        EXPECT_EQ(message->name, c.name);
        EXPECT_EQ(message->body.is_bytes(), c.bytes) << c.text;
        // find gives a pointer into the body, or null when the key is absent. dump writes the
        // value back compactly, which is why the spaced nested array compares equal to its
        // unspaced form.
        const nlohmann::json* pid = message->body.find("pid");
        EXPECT_EQ(pid == nullptr ? "" : pid->dump(), c.pid) << c.text;
    }
    // Bytes are read as octets, so each element must lie in 0..255; the refusal test checks that
    // 256 and -1 are refused.
    auto bytes = parse_invoke_message(R"({"cmd":"x","bytes":[0,255,7]})");
    EXPECT_EQ(bytes->body.bytes(), (std::vector<std::uint8_t>{0, 255, 7}));
}

TEST(BridgeMessage, RefusesWhatTheBridgeNeverSends) {
    // Each text must fail: empty text, a non-object, no cmd, a non-string name, bytes out of range
    // or not an array, a truncated object, and arguments that break strict JSON. Those include a
    // leading zero, a number beyond double range, a trailing comma, a raw control character,
    // trailing text, a bare minus, an invalid UTF-8 byte and a lone surrogate escape.
    for (const char* text : {"", "[]", "{\"args\":{}}", R"({"cmd":5})", R"({"cmd":"x","bytes":[256]})",
                             R"({"cmd":"x","bytes":"AAE="})", R"({"cmd":"x","bytes":[-1]})", "{\"cmd\":\"x\"",
                             // Not JSON anywhere in the arguments: nothing of the request counts.
                             R"({"cmd":"x","args":{"k":01}})", R"({"cmd":"x","args":{"k":1e400}})",
                             R"({"cmd":"x","args":{"k":[1,]}})", "{\"cmd\":\"x\",\"args\":{\"k\":\"\x01\"}}",
                             R"({"cmd":"x","args":{}} x)", R"({"cmd":"x","args":{"k":tru}})",
                             "{\"cmd\":\"x\",\"args\":{\"k\":\"\xff\"}}", R"({"cmd":"x","args":{"k":1.}})",
                             R"({"cmd":"x","args":{"k":-}})", R"({"cmd":"x","args":{"k":"\ud800"}})"}) {
        EXPECT_FALSE(parse_invoke_message(text).ok()) << text;
    }
}

TEST(BridgeMessage, CarriesTheNumbersOfKeptMatchListsAlike) {
    struct Case {
        const char* fields;  // after the name and arguments
        std::optional<std::uint64_t> keep_as;
        std::optional<std::uint64_t> kept;
    };
    // Zero and the largest 64-bit value are both accepted. A repeated field takes its last value,
    // so 3 then 4 gives 4.
    const Case cases[] = {
        {"", std::nullopt, std::nullopt},
        {R"(,"keepMatchesAs":7)", 7, std::nullopt},
        {R"(,"keepMatchesAs":0,"currentMatchesKept":18446744073709551615)", 0, 18446744073709551615ULL},
        {R"(,"currentMatchesKept":3,"currentMatchesKept":4)", std::nullopt, 4},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"cmd":"next_scan_cmd","args":{"pid":1})") + c.fields + "}";
        // Both readers must give the same numbers for the same text.
        for (const auto& parse : {parse_invoke_message, parse_invoke_message_tree}) {
            auto message = parse(text);
            ASSERT_TRUE(message.ok()) << text;
            EXPECT_EQ(message->keep_matches_as, c.keep_as) << text;
            EXPECT_EQ(message->current_matches_kept, c.kept) << text;
        }
    }
    // Only an unsigned integer that fits in 64 bits counts. Negatives, fractions, exponent forms,
    // strings, null, arrays and 2^64 all give the same error text.
    for (const char* bad : {"-1", "1.5", "1e2", "\"1\"", "null", "18446744073709551616", "[1]"}) {
        const std::string text = std::string(R"({"cmd":"x","args":{},"currentMatchesKept":)") + bad + "}";
        EXPECT_EQ(parse_invoke_message(text).error(), "malformed bridge message") << text;
    }
}

// Builds a one-element list whose only match sits at the given address, so lists can be told apart
// by address.
MatchList list_at(std::uint64_t address) {
    return std::make_shared<const std::vector<records::MemoryMatch>>(
        std::vector<records::MemoryMatch>{{address, 1e305, 1e305, records::DataType::Double}});
}

TEST(KeptMatchLists, HoldsTheLastFewKeptOrNamedAndANumberKeptAgainTakesTheNewList) {
    KeptMatchLists kept;
    // Fills the store to capacity with ids 1 through capacity, each claimed and then kept.
    for (std::uint64_t id = 1; id <= KeptMatchLists::capacity; ++id) kept.keep(kept.claim(id), list_at(id));
    EXPECT_TRUE(kept.find(1));  // named: now the newest, so 2 goes first
    // One over capacity: 2 is now the least recently used, so it is the list dropped.
    kept.keep(kept.claim(100), list_at(100));
    EXPECT_FALSE(kept.find(2));
    for (std::uint64_t id : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{4}, std::uint64_t{100}})
        EXPECT_TRUE(kept.find(id)) << id;
    const MatchList again = list_at(300);
    // Keeping under a number that already holds a list makes find return the new list.
    kept.keep(kept.claim(3), again);
    EXPECT_EQ(kept.find(3), again);
    EXPECT_TRUE(kept.find(1));
}

TEST(KeptMatchLists, ANumberClaimedNamesNothingUntilItsAnswerIsKept) {
    KeptMatchLists kept;
    kept.keep(kept.claim(1), list_at(1));
    // Claiming a number forgets its current list at once, before any answer arrives.
    const KeptMatchLists::Place place = kept.claim(1);
    EXPECT_FALSE(kept.find(1));
    // A refused or failed request keeps no list, and the old one stays forgotten.
    kept.keep(place, nullptr);
    EXPECT_FALSE(kept.find(1));
    const MatchList answered = list_at(2);
    // The claimed place can still be used after a null keep, so a later answer fills number 1.
    kept.keep(place, answered);
    EXPECT_EQ(kept.find(1), answered);
}

TEST(KeptMatchLists, ANewPageLoadForgetsEveryListAndKeepsNoAnswerOfAnEarlierPage) {
    KeptMatchLists kept;
    kept.keep(kept.claim(1), list_at(1));
    const KeptMatchLists::Place before = kept.claim(2);
    // begin_load clears every list and voids each place claimed before it.
    kept.begin_load();
    EXPECT_FALSE(kept.find(1));
    // An answer kept at a place from before the load is ignored.
    kept.keep(before, list_at(2));
    EXPECT_FALSE(kept.find(2));
    const MatchList now = list_at(3);
    // A claim made after the load works again with the same number.
    kept.keep(kept.claim(2), now);
    EXPECT_EQ(kept.find(2), now);
}

TEST(KeptMatchLists, AttachPutsTheKeptListInPlaceOfTheArgument) {
    KeptMatchLists kept;
    const MatchList list = list_at(8192);
    kept.keep(kept.claim(9), list);
    // The plain form (arguments read lazily) and one the tree reader takes (an escaped string).
    for (const char* args : {R"({"pid":1,"currentMatches":[]})", R"({"pid":1,"conditionType":"\u0075nchanged"})"}) {
        auto message = parse_invoke_message(std::string(R"({"cmd":"next_scan_cmd","args":)") + args +
                                            R"(,"currentMatchesKept":9})");
        ASSERT_TRUE(message.ok()) << args;
        // Attaching succeeds and replaces whatever currentMatches was sent, while the other
        // arguments stay readable.
        ASSERT_TRUE(attach_kept_matches(*message, kept)) << args;
        // The stored list itself is attached, which is why it is compared by pointer with
        // list.get().
        EXPECT_EQ(message->body.find_matches("currentMatches"), list.get()) << args;
        EXPECT_EQ(message->body.find("pid")->get<int>(), 1) << args;
    }
    // A number with no kept list fails and attaches nothing.
    auto gone = parse_invoke_message(R"({"cmd":"next_scan_cmd","args":{"pid":1},"currentMatchesKept":8})");
    EXPECT_FALSE(attach_kept_matches(*gone, kept));
    EXPECT_EQ(gone->body.find_matches("currentMatches"), nullptr);
    // A bytes body cannot take a list, so attaching fails even though 9 is kept.
    auto bytes = parse_invoke_message(R"({"cmd":"next_scan_cmd","bytes":[1],"currentMatchesKept":9})");
    EXPECT_FALSE(attach_kept_matches(*bytes, kept));
    // With no currentMatchesKept there is nothing to attach, and that counts as success.
    auto plain = parse_invoke_message(R"({"cmd":"next_scan_cmd","args":{"pid":1}})");
    EXPECT_TRUE(attach_kept_matches(*plain, kept));
    EXPECT_EQ(plain->body.find_matches("currentMatches"), nullptr);
}

TEST(HandleInvoke, AnswersANameNoCommandTakesWithTheNotFoundText) {
    // The handler returns false to decline a name; handle_invoke then sends the not-found error.
    const InvokeHandler handler = [](std::string_view name, InvokeBody, std::shared_ptr<InvokeReply> reply) {
        if (name != "known_cmd") return false;
        reply->resolve("true");
        return true;
    };
    // Names match exactly, so a different case, a trailing space or an empty name is declined. The
    // error embeds the name as sent, so a trailing space shows as two spaces before "not found".
    for (const auto& [name, answer] : std::vector<std::pair<std::string, std::string>>{
             {"known_cmd", "ok: true"},
             {"Known_Cmd", "error: Command Known_Cmd not found"},
             {"known_cmd ", "error: Command known_cmd  not found"},
             {"", "error: Command  not found"}}) {
        auto reply = std::make_shared<Recorder>();
        // The message is built directly: a name, an empty body, and no kept-list numbers.
        handle_invoke(handler, {name, {}, std::nullopt, std::nullopt}, reply);
        EXPECT_EQ(reply->answers, std::vector<std::string>{answer}) << name;
    }
}

TEST(OwnOrigin, IsTheSchemeAndHostExactlyFollowedByAPath) {
    // Only the exact scheme and host followed by a slash and then any path, query or fragment
    // count. A missing slash, a longer host, a port, another host or another scheme do not.
    const std::pair<const char*, bool> cases[] = {
        {"pistonveil://localhost/", true},
        {"pistonveil://localhost/index.html", true},
        {"pistonveil://localhost/dashboard?x=1#y", true},
        {"pistonveil://localhost", false},
        {"pistonveil://localhost.evil.example/", false},
        {"pistonveil://localhost:8080/", false},
        {"pistonveil://other/", false},
        {"https://localhost/", false},
        {"file:///tmp/table.CT", false},
        {"about:blank", false},
    };
    for (const auto& [uri, own] : cases) EXPECT_EQ(is_own_origin(uri), own) << uri;
}

} // namespace
} // namespace pv::shell
