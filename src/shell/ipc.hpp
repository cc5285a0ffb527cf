// The invoke channel's request and reply types, free of any toolkit so that the command table and
// its tests can use them without a window.
#pragma once

#include "records/result.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pv::shell {

inline constexpr std::string_view command_not_found_format = "Command {} not found";
inline constexpr std::string_view foreign_origin_format = "Command {} is only answered for the application's own pages";

// The origin whose pages may call the program's commands, and whose files the shell serves.
inline constexpr std::string_view own_origin = "pistonveil://localhost";

// True for an address on the program's own origin: "pistonveil://localhost/" and a path.
bool is_own_origin(std::string_view uri);

// What a request carries: a parsed JSON value (an object in every well-formed request), the
// members of an object still as their JSON texts (each parsed when first looked up), or a raw
// bytes payload, which holds no keys at all.
class InvokeBody {
public:
    InvokeBody() : value_(nlohmann::json::object()) {}
    static InvokeBody from_json(nlohmann::json value);
    static InvokeBody from_bytes(std::vector<std::uint8_t> payload);
    // `members` are key and valid JSON value texts inside `text`; of a repeated key the last counts.
    static InvokeBody from_members(std::shared_ptr<const std::string> text,
                                   std::vector<std::pair<std::string_view, std::string_view>> members);

    bool is_bytes() const { return is_bytes_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // The value under `key` (exact, case-sensitive); none when the key is absent, when the value is
    // not an object, or for a bytes payload. Not for use from two threads at once.
    const nlohmann::json* find(std::string_view key) const;
    // The JSON text of the value under `key` while the body holds it unparsed; none otherwise.
    std::optional<std::string_view> find_text(std::string_view key) const;

private:
    struct Member {
        std::string_view key;
        std::string_view text;
        mutable std::optional<nlohmann::json> value;
    };
    const Member* member(std::string_view key) const;

    nlohmann::json value_;
    std::shared_ptr<const std::string> text_;
    std::vector<Member> members_;
    bool is_members_ = false;
    std::vector<std::uint8_t> bytes_;
    bool is_bytes_ = false;
};

// The one answer of one request. Both methods may be called from any thread; the first call wins
// and later calls are ignored.
class InvokeReply {
public:
    virtual ~InvokeReply() = default;
    // `json` is the answer's JSON text.
    virtual void resolve(std::string json) = 0;
    virtual void reject(std::string message) = 0;

    // Resolves with the value or rejects with the error text.
    void send(Result<std::string> answer);
};

// Handles one request: answers through `reply` (now or later) and returns true, or returns false
// without answering when the name is none of its commands.
using InvokeHandler = std::function<bool(std::string_view name, InvokeBody body, std::shared_ptr<InvokeReply> reply)>;

// One message of the page's bridge: {"cmd": name, "args": value} or {"cmd": name, "bytes": [0..255, ...]};
// a missing "args" is an empty object.
struct InvokeMessage {
    std::string name;
    InvokeBody body;
};

// Reads a bridge message; an error text when it is not one. A message in the plain form is read
// without a tree of its arguments; the answer is always that of parse_invoke_message_tree.
Result<InvokeMessage> parse_invoke_message(std::string_view text);
// Reads a bridge message through a tree of the whole text; an error text when it is not one.
Result<InvokeMessage> parse_invoke_message_tree(std::string_view text);

// Hands the request to `handler` and answers "Command {name} not found" when it declines.
void handle_invoke(const InvokeHandler& handler, InvokeMessage message, std::shared_ptr<InvokeReply> reply);

} // namespace pv::shell
