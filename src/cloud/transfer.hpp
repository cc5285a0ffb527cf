// One HTTPS exchange of the catalogue client, driven by the run time's curl multi handle.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace pv::cloud {

struct HttpRequest {
    bool post = false;         // GET when false
    std::string url;
    std::string body;          // sent as application/json when `post`
    std::string ca_file;       // trusted roots in place of the system's store; empty: the system's
    std::chrono::milliseconds time_limit{};  // the bound on the whole exchange, from the client's options
};

// How an exchange ended. `stage` says where a failure happened; `description` is the one-line
// phrase for it (for a refused certificate or TLS handshake followed by libcurl's own reason).
struct HttpOutcome {
    enum class Stage { Done, Send, Status, Body };
    Stage stage = Stage::Done;
    long status = 0;                          // the final reply's code, once its head arrived
    std::optional<std::string> content_type;  // the final head's first Content-Type value
    std::string body;                         // the whole body (Done only)
    std::string description;                  // Send and Body only
};

// One-line descriptions of the failures.
inline constexpr const char* build_failed_text = "failed to build the HTTP client";
inline constexpr const char* send_failed_text = "failed to send the request";
inline constexpr const char* redirect_failed_text = "failed to follow a redirect";
inline constexpr const char* body_failed_text = "failed to read the response body";
inline constexpr const char* decode_failed_text = "failed to decode the response body";
inline constexpr const char* body_too_large_text = "response larger than 32 MiB";
inline constexpr const char* no_catalogue_text = "no catalogue is configured in this build";

// The most a reply body may hold, counted after any decoding of its transfer or content coding.
inline constexpr std::size_t max_body_bytes = std::size_t{32} << 20;

// Starts the exchange on the run time (from any thread) and returns at once. `done` runs exactly
// once on one of the run time's workers. Every exchange has its own easy handle and connection;
// redirects (301, 302, 303, 307 and 308 with a Location) are followed to HTTPS addresses only, at
// most 10 in a row; the whole exchange, from the moment its transfer starts, is bounded by the
// request's time limit, and its body by max_body_bytes (Body stage, body_too_large_text). An address
// whose host lies under the reserved domain "invalid" ends at once in the Send stage, the
// description followed by no_catalogue_text, before any name is looked up. A final status outside 200
// to 299 stops the transfer as soon as its head is in, so such a body is never read. A transfer
// that runs out of memory ends with its stage's failure; nothing is thrown.
void start_exchange(HttpRequest request, std::function<void(HttpOutcome)> done);

// Hands a prepared easy handle to the run time (from any thread); it joins the multi handle when
// one of the max_transfers places is free. `started` runs on the transfer thread just before
// that, `finished` on a worker with the transfer's result once curl is done with it; the handle
// has then been removed from the multi handle and belongs to the caller again.
void add_transfer(CURL* easy, std::function<void()> started, std::function<void(CURLcode)> finished);

} // namespace pv::cloud
