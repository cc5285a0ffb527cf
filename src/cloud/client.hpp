// The catalogue client: the trainer catalogue's three HTTPS exchanges.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace pv::cloud {

// The bound on one whole exchange, from the moment its transfer starts.
inline constexpr std::chrono::milliseconds exchange_time_limit{8000};

// Where and how the client connects. The program uses the defaults; tests point the client at
// a local server and its own certificate authority, and widen the time limit where moving tens
// of MiB under the sanitizers on a busy machine may take longer than the program's 8 seconds.
struct ClientOptions {
    std::string base_url;  // defaults to the build's catalogue address
    std::string ca_file;   // trusted roots (PEM) in place of the system's store; empty: the system's
    std::chrono::milliseconds time_limit = exchange_time_limit;
};

// The build's catalogue address (an HTTPS address ending in "/api/v1") and the system's roots
// (a test build of the program may trust an authority of its own instead).
ClientOptions default_client_options();

// The text as one path segment: its UTF-8 bytes, each byte outside the unreserved characters
// of RFC 3986 (letters, digits, "-", ".", "_", "~") written as "%" and two upper-case hex digits.
std::string encode_path_segment(std::string_view text);

template <typename T>
using Completion = std::function<void(Result<T>)>;

// Each exchange runs on the catalogue run time and calls `done` there, exactly once, with the
// answer or the error text; none ever throws or blocks the caller. The error texts:
// sending or the reply's head failed, a status outside 200 to 299 (with its registered reason
// phrase), or the body could not be read or is not the expected record. An address whose host
// lies under the reserved domain "invalid" (a build that names no catalogue) is refused as a
// send failure without looking the name up.
void fetch_cloud_index(const ClientOptions& options, Completion<records::CloudIndexResponse> done);
void fetch_cloud_trainer(const ClientOptions& options, std::string game_id,
                         Completion<records::TrainerManifest> done);
void submit_cloud_cheat(const ClientOptions& options, records::TrainerManifest manifest,
                        Completion<std::string> done);

} // namespace pv::cloud
