#include "shell/ipc.hpp"

#include <gtest/gtest.h>

namespace pv::shell {
namespace {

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
        const nlohmann::json* pid = message->body.find("pid");
        EXPECT_EQ(pid == nullptr ? "" : pid->dump(), c.pid) << c.text;
    }
    auto bytes = parse_invoke_message(R"({"cmd":"x","bytes":[0,255,7]})");
    EXPECT_EQ(bytes->body.bytes(), (std::vector<std::uint8_t>{0, 255, 7}));
}

TEST(BridgeMessage, RefusesWhatTheBridgeNeverSends) {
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

TEST(HandleInvoke, AnswersANameNoCommandTakesWithTheNotFoundText) {
    const InvokeHandler handler = [](std::string_view name, InvokeBody, std::shared_ptr<InvokeReply> reply) {
        if (name != "known_cmd") return false;
        reply->resolve("true");
        return true;
    };
    for (const auto& [name, answer] : std::vector<std::pair<std::string, std::string>>{
             {"known_cmd", "ok: true"},
             {"Known_Cmd", "error: Command Known_Cmd not found"},
             {"known_cmd ", "error: Command known_cmd  not found"},
             {"", "error: Command  not found"}}) {
        auto reply = std::make_shared<Recorder>();
        handle_invoke(handler, {name, {}}, reply);
        EXPECT_EQ(reply->answers, std::vector<std::string>{answer}) << name;
    }
}

TEST(OwnOrigin, IsTheSchemeAndHostExactlyFollowedByAPath) {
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
