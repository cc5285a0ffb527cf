// The invoke channel's request and reply types, free of any toolkit so that the command table and
// its tests can use them without a window.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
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
// The refusal of a request that names a kept match list the core no longer holds; the page's
// bridge (frontend/src/bridge/shellBridge.ts, by the same text) then sends the list itself.
inline constexpr std::string_view kept_matches_missing = "kept match list not found";

// The origin whose pages may call the program's commands, and whose files the shell serves.
inline constexpr std::string_view own_origin = "pistonveil://localhost";

// True for an address on the program's own origin: "pistonveil://localhost/" and a path.
bool is_own_origin(std::string_view uri);

// A scan's match list as the command produced it, shared by its answer and the kept match lists.
using MatchList = std::shared_ptr<const std::vector<records::MemoryMatch>>;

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

    // A match list put under `key` (a literal) as it is, in place of any value the key has.
    void set_matches(std::string_view key, MatchList list);
    // The match list put under `key`; none when there is none.
    const std::vector<records::MemoryMatch>* find_matches(std::string_view key) const;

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
    std::string_view matches_key_;
    MatchList matches_;
};

// The one answer of one request. Both methods may be called from any thread; the first call wins
// and later calls are ignored.
class InvokeReply {
public:
    virtual ~InvokeReply() = default;
    // `json` is the answer's JSON text.
    virtual void resolve(std::string json) = 0;
    virtual void reject(std::string message) = 0;
    // Resolves a scan's answer, whose match list is `matches`; a reply that keeps no match lists
    // only resolves.
    virtual void resolve_matches(std::string json, MatchList matches);

    // Resolves with the value (a scan's with its match list) or rejects with the error text.
    void send(Result<std::string> answer, MatchList matches = nullptr);
};

// Handles one request: answers through `reply` (now or later) and returns true, or returns false
// without answering when the name is none of its commands.
using InvokeHandler = std::function<bool(std::string_view name, InvokeBody body, std::shared_ptr<InvokeReply> reply)>;

// One message of the page's bridge: {"cmd": name, "args": value} or {"cmd": name, "bytes": [0..255, ...]};
// a missing "args" is an empty object. Beside them, a scan's message may carry "keepMatchesAs": n
// (keep the match list of this answer under the page's number n) and "currentMatchesKept": n (the
// argument "currentMatches" is the list kept under n, which the page therefore does not send).
struct InvokeMessage {
    std::string name;
    InvokeBody body;
    std::optional<std::uint64_t> keep_matches_as;
    std::optional<std::uint64_t> current_matches_kept;
};

// The match lists of the last few scan answers of the page now loaded, as the scans produced
// them, so that a next scan can name the list it narrows instead of sending it back. Holds at
// most `capacity` lists; the one kept or named longest ago goes first. Not for use from two
// threads at once.
class KeptMatchLists {
public:
    static constexpr std::size_t capacity = 4;

    // Where a request's answer is to be kept: the page load it came from and the page's number.
    struct Place {
        std::uint64_t load;
        std::uint64_t id;
    };

    // Forgets the list kept under `id`, at once, and answers the place for the request that
    // asked for its answer to be kept under `id`.
    Place claim(std::uint64_t id);
    // Keeps `list` at `place`; nothing when the page has loaded again since the place was claimed.
    void keep(Place place, MatchList list);
    // The list kept under `id`, which now counts as the newest; none when it was never kept or
    // has been dropped.
    MatchList find(std::uint64_t id);
    // A page load begins: its numbers name none of the lists kept for earlier pages.
    void begin_load();

private:
    std::uint64_t load_ = 0;
    std::deque<std::pair<std::uint64_t, MatchList>> lists_;
};

// Puts the list kept under the message's "currentMatchesKept" into its arguments as
// "currentMatches"; false, leaving the message as it was, when that list is not kept.
bool attach_kept_matches(InvokeMessage& message, KeptMatchLists& kept);

// Reads a bridge message; an error text when it is not one. A message in the plain form is read
// without a tree of its arguments; the answer is always that of parse_invoke_message_tree.
Result<InvokeMessage> parse_invoke_message(std::string_view text);
// Reads a bridge message through a tree of the whole text; an error text when it is not one.
Result<InvokeMessage> parse_invoke_message_tree(std::string_view text);

// Hands the request to `handler` and answers "Command {name} not found" when it declines.
void handle_invoke(const InvokeHandler& handler, InvokeMessage message, std::shared_ptr<InvokeReply> reply);

} // namespace pv::shell
