/*
 * Reads the page's bridge messages into InvokeMessage values, holds their arguments in InvokeBody,
 * and keeps recent scan match lists between requests. parse_invoke_message first tries a
 * plain-form reader that keeps each argument as an unparsed JSON text inside a shared copy of the
 * arguments. Any message that reader declines goes to the full nlohmann tree reader.
 * attach_kept_matches takes a list from KeptMatchLists and puts it under "currentMatches", where
 * find_matches answers it without any parsing. KeptMatchLists stamps each claimed place with a
 * page-load counter, so keep drops answers claimed before a reload.
 */
#include "shell/ipc.hpp"

#include "records/plain_json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace pv::shell {

bool is_own_origin(std::string_view uri) {
    return uri.size() > own_origin.size() && uri.substr(0, own_origin.size()) == own_origin &&
           uri[own_origin.size()] == '/';
}

InvokeBody InvokeBody::from_json(nlohmann::json value) {
    InvokeBody body;
    body.value_ = std::move(value);
    return body;
}

InvokeBody InvokeBody::from_bytes(std::vector<std::uint8_t> payload) {
    InvokeBody body;
    body.value_ = nullptr;
    body.bytes_ = std::move(payload);
    body.is_bytes_ = true;
    return body;
}

InvokeBody InvokeBody::from_members(std::shared_ptr<const std::string> text,
                                    std::vector<std::pair<std::string_view, std::string_view>> members) {
    InvokeBody body;
    body.value_ = nullptr;
    body.text_ = std::move(text);
    // Members hold string_views into *text_. Shared ownership of the text keeps those views valid
    // wherever the body is moved. Every value starts unparsed (nullopt).
    body.members_.reserve(members.size());
    for (const auto& [key, value] : members) body.members_.push_back({key, value, std::nullopt});
    body.is_members_ = true;
    return body;
}

const InvokeBody::Member* InvokeBody::member(std::string_view key) const {
    // Searches from the back so that, of a repeated key, the last one counts: {"a":1,"a":2}
    // answers 2.
    const auto it = std::find_if(members_.rbegin(), members_.rend(), [&](const Member& m) { return m.key == key; });
    return it == members_.rend() ? nullptr : &*it;
}

const nlohmann::json* InvokeBody::find(std::string_view key) const {
    if (is_members_) {
        const Member* found = member(key);
        if (found == nullptr) return nullptr;
        // Parses once and caches the value in the mutable member; this write is why find is not
        // for two threads at once. With exceptions off, a text that is not JSON caches a discarded
        // value instead of throwing.
        if (!found->value) found->value = nlohmann::json::parse(found->text, nullptr, false);
        return &*found->value;
    }
    // A bytes payload, or args that are not an object (e.g. 5 or [1,2]), has no keys.
    if (is_bytes_ || !value_.is_object()) return nullptr;
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

std::optional<std::string_view> InvokeBody::find_text(std::string_view key) const {
    // Only a members body still holds texts; a tree body answers none even when the key exists.
    if (!is_members_) return std::nullopt;
    const Member* found = member(key);
    if (found == nullptr) return std::nullopt;
    return found->text;
}

void InvokeBody::set_matches(std::string_view key, MatchList list) {
    // The key is kept only as a view, so it must outlive the body. The list sits apart from value_
    // and members_, and only find_matches reads it.
    matches_key_ = key;
    matches_ = std::move(list);
}

const std::vector<records::MemoryMatch>* InvokeBody::find_matches(std::string_view key) const {
    // No list, or a list under another key, answers none.
    return matches_ != nullptr && matches_key_ == key ? matches_.get() : nullptr;
}

// The default for replies that keep no lists: the list is dropped and only the JSON is resolved.
void InvokeReply::resolve_matches(std::string json, MatchList) { resolve(std::move(json)); }

void InvokeReply::send(Result<std::string> answer, MatchList matches) {
    // Only a successful answer passes its list on; an error rejects, and any list is dropped.
    if (!answer) reject(answer.error());
    else if (matches != nullptr) resolve_matches(std::move(answer).value(), std::move(matches));
    else resolve(std::move(answer).value());
}

KeptMatchLists::Place KeptMatchLists::claim(std::uint64_t id) {
    // The old list under id goes at once, so an answer that fails or comes after a reload leaves
    // no stale list for a later find.
    std::erase_if(lists_, [&](const auto& kept) { return kept.first == id; });
    return {load_, id};
}

void KeptMatchLists::keep(Place place, MatchList list) {
    // A place claimed before begin_load carries an older load, and its id belongs to another
    // page's numbering, so nothing is kept.
    if (place.load != load_ || list == nullptr) return;
    std::erase_if(lists_, [&](const auto& kept) { return kept.first == place.id; });
    // Evicts only when full. With ids 1..4 kept, keeping 5 drops 1, the front entry, which is the
    // one kept or named longest ago.
    if (lists_.size() == capacity) lists_.pop_front();
    lists_.emplace_back(place.id, std::move(list));
}

MatchList KeptMatchLists::find(std::uint64_t id) {
    const auto it = std::find_if(lists_.begin(), lists_.end(), [&](const auto& kept) { return kept.first == id; });
    if (it == lists_.end()) return nullptr;
    // A list named again is likely named once more (a scan repeated on the same candidates).
    std::rotate(it, it + 1, lists_.end());
    // After the rotate, the found entry is last. For example, [1,2,3,4] with find(2) becomes
    // [1,3,4,2], so the next eviction takes 1.
    return lists_.back().second;
}

void KeptMatchLists::begin_load() {
    lists_.clear();
    ++load_;
}

bool attach_kept_matches(InvokeMessage& message, KeptMatchLists& kept) {
    // A message that names no kept list needs nothing attached.
    if (!message.current_matches_kept) return true;
    auto list = kept.find(*message.current_matches_kept);
    // A bytes body has no arguments to carry the list, so it is refused like a missing list, and
    // the message stays unchanged.
    if (list == nullptr || message.body.is_bytes()) return false;
    message.body.set_matches("currentMatches", std::move(list));
    return true;
}

namespace {

// The page's number of a kept match list: an unsigned integer of up to 64 bits.
std::optional<std::uint64_t> plain_list_number(std::string_view text) {
    std::uint64_t value = 0;
    // from_chars for an unsigned type takes no sign, so "-1" is refused. It also refuses "" and
    // values above 2^64-1, and the end check refuses "1.5" and "1e3".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A message in the plain form that the page's JSON.stringify writes, read without building a tree
// of its arguments; none for any other message, which the full reader then takes.
std::optional<InvokeMessage> read_plain_message(std::string_view text) {
    auto members = records::plain_object_members(text);
    if (!members) return std::nullopt;
    std::optional<std::string_view> name;
    std::optional<std::string_view> args;
    std::optional<std::string_view> keep_as;
    std::optional<std::string_view> kept;
    for (const auto& [key, value] : *members) {
        // Bytes messages are left to the tree reader, which builds the payload.
        if (key == "bytes") return std::nullopt;
        if (key == "cmd") name = value;
        if (key == "args") args = value;
        if (key == "keepMatchesAs") keep_as = value;
        if (key == "currentMatchesKept") kept = value;
    }
    // Returning none hands the message to the tree reader, which then reports the error itself.
    if (!name) return std::nullopt;
    const auto plain_name = records::plain_string(*name);
    if (!plain_name) return std::nullopt;
    InvokeMessage out{std::string(*plain_name), {}, std::nullopt, std::nullopt};
    // Any number that is not a plain unsigned integer also goes to the tree reader, which decides
    // on it.
    if (keep_as && !(out.keep_matches_as = plain_list_number(*keep_as))) return std::nullopt;
    if (kept && !(out.current_matches_kept = plain_list_number(*kept))) return std::nullopt;
    // Without "args", the body keeps its default empty object.
    if (!args) return out;
    // The member views point into this owned copy, not into `text`, so they stay valid after the
    // caller's text is gone.
    auto owned = std::make_shared<const std::string>(*args);
    auto arg_members = records::plain_object_members(*owned);
    // Args that are not a plain object, such as an array, go to the tree reader, which keeps them
    // as a JSON value.
    if (!arg_members) return std::nullopt;
    out.body = InvokeBody::from_members(std::move(owned), std::move(*arg_members));
    return out;
}

} // namespace

Result<InvokeMessage> parse_invoke_message(std::string_view text) {
    if (auto plain = read_plain_message(text)) return std::move(*plain);
    return parse_invoke_message_tree(text);
}

Result<InvokeMessage> parse_invoke_message_tree(std::string_view text) {
    // Exceptions are off, so bad input yields a discarded value instead of a throw.
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return Error{"malformed bridge message"};
    const auto name = message.find("cmd");
    if (name == message.end() || !name->is_string()) return Error{"bridge message without a command name"};
    InvokeMessage out{name->get<std::string>(), {}, std::nullopt, std::nullopt};
    // One loop over both keys keeps their checks identical.
    for (const auto& [key, field] : {std::pair{"keepMatchesAs", &out.keep_matches_as},
                                     std::pair{"currentMatchesKept", &out.current_matches_kept}}) {
        const auto number = message.find(key);
        if (number == message.end()) continue;
        // is_number_unsigned holds only for non-negative integers, so -3, 3.0 and "3" make the
        // whole message malformed.
        if (!number->is_number_unsigned()) return Error{"malformed bridge message"};
        *field = number->get<std::uint64_t>();
    }
    // When both "bytes" and "args" are present, "bytes" wins and "args" is ignored.
    if (const auto bytes = message.find("bytes"); bytes != message.end()) {
        if (!bytes->is_array()) return Error{"malformed bytes payload"};
        std::vector<std::uint8_t> payload;
        payload.reserve(bytes->size());
        for (const auto& byte : *bytes) {
            // 256, -1 and 1.0 are each refused.
            if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return Error{"malformed bytes payload"};
            payload.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
        }
        out.body = InvokeBody::from_bytes(std::move(payload));
    } else if (auto args = message.find("args"); args != message.end()) {
        // Any JSON type is accepted here; find answers none for values that are not objects.
        out.body = InvokeBody::from_json(std::move(*args));
    }
    return out;
}

void handle_invoke(const InvokeHandler& handler, InvokeMessage message, std::shared_ptr<InvokeReply> reply) {
    // Only the body is moved, so message.name is still valid for the error text.
    if (!handler(message.name, std::move(message.body), reply))
        reply->reject(fmt::format(command_not_found_format, message.name));
}

} // namespace pv::shell
