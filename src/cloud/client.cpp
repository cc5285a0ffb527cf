#include "cloud/client.hpp"
#include "cloud/http_status.hpp"
#include "cloud/text_decode.hpp"
#include "cloud/transfer.hpp"
#include "records/json_write.hpp"
#include "records/text_reader.hpp"

#include <curl/curl.h>

#include <initializer_list>
#include <new>
#include <string_view>
#include <utility>

namespace pv::cloud {
namespace {

// What each exchange says when it fails; "{}" marks where a value goes.
struct Messages {
    std::string_view send;    // {e} (the trainer's also starts with the game id)
    std::string_view status;  // {status}
    std::string_view body;    // {e}
};

constexpr Messages index_messages{
    "Failed to reach cloud server: {}",
    "Server returned HTTP {}",
    "Failed to parse index JSON: {}",
};
constexpr Messages trainer_messages{
    "Failed to download trainer {}: {}",
    "Trainer not found (HTTP {})",
    "Failed to parse trainer JSON: {}",
};
constexpr Messages submit_messages{
    "Failed to submit cheat to cloud: {}",
    "Submission failed (HTTP {})",
    "{}",
};

// Puts the values into the pattern's "{}" slots in order; the values themselves are not scanned.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The failure text of an outcome that did not end in a readable body, or nullopt.
std::optional<std::string> failure_text(const HttpOutcome& outcome, const Messages& messages,
                                        std::initializer_list<std::string_view> send_prefix) {
    switch (outcome.stage) {
    case HttpOutcome::Stage::Done: return std::nullopt;
    case HttpOutcome::Stage::Send:
        if (send_prefix.size() == 0) return fill(messages.send, {outcome.description});
        return fill(messages.send, {*send_prefix.begin(), outcome.description});
    case HttpOutcome::Stage::Status: return fill(messages.status, {status_text(outcome.status)});
    case HttpOutcome::Stage::Body: return fill(messages.body, {outcome.description});
    }
    return std::nullopt;
}

// The record that an exchange's body holds: the failure text of the exchange, the body message
// when the body is no such record, or the record.
template <typename T>
Result<T> record_answer(const HttpOutcome& outcome, const Messages& messages,
                        std::initializer_list<std::string_view> send_prefix,
                        Result<T> (*decode)(std::string_view)) {
    if (auto failure = failure_text(outcome, messages, send_prefix)) return Error{std::move(*failure)};
    auto record = decode(outcome.body);
    if (!record) return Error{fill(messages.body, {decode_failed_text})};
    return record;
}

HttpRequest get(const ClientOptions& options, std::string path) {
    HttpRequest request;
    request.url = options.base_url + path;
    request.ca_file = options.ca_file;
    request.time_limit = options.time_limit;
    return request;
}

} // namespace

std::string encode_path_segment(std::string_view text) {
    std::string out;
    // curl takes the length as an int, and reads a length of 0 as "up to the first NUL".
    constexpr std::size_t piece_size = std::size_t{1} << 30;
    for (std::size_t at = 0; at < text.size(); at += piece_size) {
        const std::string_view piece = text.substr(at, piece_size);
        char* escaped = curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size()));
        if (escaped == nullptr) throw std::bad_alloc();
        out += escaped;
        curl_free(escaped);
    }
    return out;
}

void fetch_cloud_index(const ClientOptions& options, Completion<records::CloudIndexResponse> done) {
    start_exchange(get(options, "/trainers/index.json"), [done = std::move(done)](HttpOutcome outcome) {
        done(record_answer<records::CloudIndexResponse>(outcome, index_messages, {},
                                                        records::deserialize_cloud_index_response));
    });
}

void fetch_cloud_trainer(const ClientOptions& options, std::string game_id,
                         Completion<records::TrainerManifest> done) {
    HttpRequest request = get(options, "/trainers/" + encode_path_segment(game_id) + ".json");
    start_exchange(std::move(request), [game_id = std::move(game_id),
                                        done = std::move(done)](HttpOutcome outcome) {
        done(record_answer<records::TrainerManifest>(outcome, trainer_messages, {game_id},
                                                     records::deserialize_trainer_manifest));
    });
}

void submit_cloud_cheat(const ClientOptions& options, records::TrainerManifest manifest,
                        Completion<std::string> done) {
    HttpRequest request = get(options, "/trainers/submit.php");
    request.post = true;
    request.body = records::trainer_manifest_to_json(manifest);
    start_exchange(std::move(request), [done = std::move(done)](HttpOutcome outcome) {
        if (auto failure = failure_text(outcome, submit_messages, {})) {
            done(Error{std::move(*failure)});
            return;
        }
        done(decode_body_text(outcome.body, outcome.content_type));
    });
}

} // namespace pv::cloud
