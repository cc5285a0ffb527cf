#include "cloud/transfer.hpp"
#include "cloud/runtime.hpp"

#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace pv::cloud {
namespace {

constexpr long max_redirects = 10;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && curl_strnequal(a.data(), b.data(), a.size()) != 0;
}

// True when the address's host is the reserved domain "invalid" or lies under it: no resolver
// can answer such a name, and a build that names no catalogue has its address there.
bool host_is_reserved(const std::string& url) {
    CURLU* parts = curl_url();
    if (parts == nullptr) return false;
    char* host = nullptr;
    bool reserved = false;
    if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string_view name = host;
        if (name.ends_with('.')) name.remove_suffix(1);  // the root of a fully qualified name
        const std::string_view top_level = name.substr(name.rfind('.') + 1);
        reserved = equals_ignoring_case(top_level, "invalid");
        curl_free(host);
    }
    curl_url_cleanup(parts);
    return reserved;
}

// The codes that redirect; curl would also follow a 300 or 304 that carries a Location.
bool is_redirect_status(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Failures of the TLS handshake or of the server's certificate, whose cause libcurl names.
bool is_tls_failure(CURLcode code) {
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return true;
    default: return false;
    }
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// One exchange: its easy handle, its request headers and what the reply has shown so far.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(HttpRequest request, std::function<void(HttpOutcome)> done)
        : request_(std::move(request)), done_(std::move(done)) {}

    ~Exchange() {
        if (easy_) curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void start() {
        if (host_is_reserved(request_.url)) {
            fail(HttpOutcome::Stage::Send, with_address(send_failed_text) + ": " + no_catalogue_text);
            return;
        }
        easy_ = curl_easy_init();
        if (!easy_) {
            fail(HttpOutcome::Stage::Send, build_failed_text);
            return;
        }
        if (!configure()) {
            // Settings this libcurl refuses are dropped in favour of its defaults, which neither
            // follow redirects nor skip verification.
            curl_easy_reset(easy_);
            configure_defaults();
        }
        auto self = shared_from_this();
        add_transfer(
            easy_, [self] { self->deadline_ = std::chrono::steady_clock::now() + self->request_.time_limit; },
            [self](CURLcode code) { self->finish(code); });
    }

private:
    template <typename T>
    bool set(CURLoption option, T value) {
        return curl_easy_setopt(easy_, option, value) == CURLE_OK;
    }

    // The essentials every client needs: the request itself and our callbacks.
    bool configure_defaults() {
        bool ok = set(CURLOPT_URL, request_.url.c_str());
        ok &= set(CURLOPT_NOSIGNAL, 1L);
        ok &= set(CURLOPT_TIMEOUT_MS, static_cast<long>(request_.time_limit.count()));
        ok &= set(CURLOPT_ERRORBUFFER, error_);
        ok &= set(CURLOPT_HEADERFUNCTION, &Exchange::on_header);
        ok &= set(CURLOPT_HEADERDATA, this);
        ok &= set(CURLOPT_WRITEFUNCTION, &Exchange::on_body);
        ok &= set(CURLOPT_WRITEDATA, this);
        if (!request_.ca_file.empty()) ok &= set(CURLOPT_CAINFO, request_.ca_file.c_str());
        if (!headers_) {
            headers_ = curl_slist_append(headers_, "Accept: */*");
            // No "Expect: 100-continue" round trip before large bodies.
            headers_ = curl_slist_append(headers_, "Expect:");
            if (request_.post)
                headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        }
        ok &= headers_ != nullptr && set(CURLOPT_HTTPHEADER, headers_);
        if (request_.post) {
            ok &= set(CURLOPT_POST, 1L);
            ok &= set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
            ok &= set(CURLOPT_POSTFIELDS, request_.body.data());
        }
        return ok;
    }

    bool configure() {
        bool ok = configure_defaults();
        // HTTPS only, for the first request and for every redirect: a redirect to plain HTTP
        // would drop the TLS the catalogue relies on.
        ok &= set(CURLOPT_PROTOCOLS_STR, "https");
        ok &= set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        ok &= set(CURLOPT_FOLLOWLOCATION, 1L);
        ok &= set(CURLOPT_MAXREDIRS, max_redirects);
        ok &= set(CURLOPT_SSL_VERIFYPEER, 1L);
        ok &= set(CURLOPT_SSL_VERIFYHOST, 2L);
        // Nothing carries over from one command to the next: no connection, no TLS session.
        ok &= set(CURLOPT_FRESH_CONNECT, 1L);
        ok &= set(CURLOPT_FORBID_REUSE, 1L);
        ok &= set(CURLOPT_SSL_SESSIONID_CACHE, 0L);
        // A proxy's answer to CONNECT is no head of the reply.
        ok &= set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        return ok;
    }

    // No exception may cross libcurl: one that would ends the transfer instead.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* self = static_cast<Exchange*>(user);
        const std::size_t length = size * count;
        try {
            return self->header_line(std::string_view(data, length)) ? length : 0;
        } catch (...) {
            return 0;
        }
    }

    // libcurl checks its time limit only between reads, and it unpacks a coded body as it reads
    // it: a few compressed bytes can unpack into gigabytes within one read. Both bounds are
    // therefore checked here, on the body as it is handed over.
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
        auto* self = static_cast<Exchange*>(user);
        const std::size_t length = size * count;
        if (length > max_body_bytes - self->body_.size()) {
            self->body_too_large_ = true;
            return 0;
        }
        if (std::chrono::steady_clock::now() > self->deadline_) return 0;
        try {
            self->body_.append(data, length);
        } catch (...) {
            return 0;
        }
        return length;
    }

    // Follows the heads as they arrive; false stops the transfer.
    bool header_line(std::string_view line) {
        if (final_head_) return true;  // trailers
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        if (line.starts_with("HTTP/")) {
            head_has_location_ = false;
            head_content_type_.reset();
            return true;
        }
        if (!line.empty()) {
            const std::size_t colon = line.find(':');
            if (colon == std::string_view::npos) return true;
            const std::string_view name = line.substr(0, colon);
            const std::string_view value = trim_blanks(line.substr(colon + 1));
            if (equals_ignoring_case(name, "location") && !value.empty()) head_has_location_ = true;
            if (equals_ignoring_case(name, "content-type") && !head_content_type_)
                head_content_type_ = std::string(value);
            return true;
        }

        // The blank line that ends a head.
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200) return true;
        if (is_redirect_status(code) && head_has_location_) {
            redirected_ = true;  // curl follows it, or refuses to and fails the transfer
            return true;
        }
        final_head_ = true;
        status_ = code;
        content_type_ = head_content_type_;
        if (code < 200 || code > 299) {
            status_refused_ = true;  // such a body is never read
            return false;
        }
        return true;
    }

    void finish(CURLcode code) {
        HttpOutcome outcome;
        outcome.status = status_;
        outcome.content_type = content_type_;
        if (status_refused_) {
            outcome.stage = HttpOutcome::Stage::Status;
        } else if (code == CURLE_OK) {
            if (!final_head_) {
                // A redirect head that curl did not follow after all ended the exchange.
                curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &outcome.status);
                outcome.content_type = head_content_type_;
            }
            if (outcome.status < 200 || outcome.status > 299) {
                outcome.stage = HttpOutcome::Stage::Status;
            } else {
                outcome.stage = HttpOutcome::Stage::Done;
                outcome.body = std::move(body_);
            }
        } else if (final_head_) {
            outcome.stage = HttpOutcome::Stage::Body;
            outcome.description = body_too_large_ ? body_too_large_text : body_failed_text;
        } else {
            outcome.stage = HttpOutcome::Stage::Send;
            outcome.description = with_address(redirected_ ? redirect_failed_text : send_failed_text);
            if (is_tls_failure(code) && error_[0] != '\0') {
                outcome.description += ": ";
                outcome.description += std::string_view(error_, strnlen(error_, sizeof error_));
            }
        }
        done_(std::move(outcome));
    }

    // A send failure's phrase names the address it was sent to.
    std::string with_address(const char* phrase) const { return std::string(phrase) + " (" + request_.url + ")"; }

    void fail(HttpOutcome::Stage stage, std::string description) {
        HttpOutcome outcome;
        outcome.stage = stage;
        outcome.description = std::move(description);
        done_(std::move(outcome));
    }

    HttpRequest request_;
    std::function<void(HttpOutcome)> done_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string body_;
    char error_[CURL_ERROR_SIZE] = {};
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    bool body_too_large_ = false;
    bool head_has_location_ = false;
    std::optional<std::string> head_content_type_;
    bool redirected_ = false;
    bool final_head_ = false;
    bool status_refused_ = false;
    long status_ = 0;
    std::optional<std::string> content_type_;
};

} // namespace

void start_exchange(HttpRequest request, std::function<void(HttpOutcome)> done) {
    auto exchange = std::make_shared<Exchange>(std::move(request), std::move(done));
    post_task([exchange] { exchange->start(); });
}

} // namespace pv::cloud
