/*
 * Tests the catalogue client end to end against the local Python server. Each test gives the
 * server a reply plan and runs fetch_cloud_index, fetch_cloud_trainer or submit_cloud_cheat
 * through answer_of, which waits for the single completion and checks that it ran on a run-time
 * worker. The result is compared as text: the re-encoded record, or the error message. The
 * server's log of received requests, read through requests_on and header, checks methods, paths,
 * headers and client ports. A process-wide getaddrinfo definition counts name lookups, and
 * runtime_counters together with /proc/self/task check the transfer queue and the thread count.
 */
#include "cloud/catalogue_server.hpp"
#include "cloud/client.hpp"
#include "cloud/http_status.hpp"
#include "cloud/runtime.hpp"
#include "cloud/transfer.hpp"
#include "records/json_write.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every name lookup of this test program, counted: libcurl resolves names with getaddrinfo, and
// this definition stands in for the C library's in the whole process.
std::atomic<int> name_lookups{0};

} // namespace

// The next getaddrinfo in lookup order is found once, through the static local, and every call is
// counted before it is forwarded unchanged.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
    name_lookups.fetch_add(1);
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, found);
}

namespace pv::cloud {
namespace {

using nlohmann::json;
using testing::CatalogueServer;
using namespace std::chrono_literals;

// These paths are what the server logs: the base address's /api/v1 followed by the client's
// relative path.
constexpr const char* index_path = "/api/v1/trainers/index.json";
constexpr const char* submit_path = "/api/v1/trainers/submit.php";

const std::string minimal_index =
    R"({"version":"1.0","updated_at":"today","games_count":0,"trainers":[]})";

// Keys out of order, keys the records do not have, and an absent optional field.
const std::string shuffled_index =
    R"({"trainers":[{"cheats_count":3,"author":"Ada","version":"1.2","executable":"game.exe",)"
    R"("title":"Game","id":"game","rating":5}],"games_count":1,"extra":{"a":[1,{"b":null}]},)"
    R"("updated_at":"today","version":"1.0"})";
// The expected re-encoding: keys in record order, the unknown keys rating and extra gone, and the
// absent cover_url written as null.
const std::string shuffled_index_answer =
    R"({"version":"1.0","updated_at":"today","games_count":1,"trainers":[{"id":"game",)"
    R"("title":"Game","executable":"game.exe","version":"1.2","author":"Ada","cheats_count":3,)"
    R"("cover_url":null}]})";

const std::string trainer_json =
    R"({"cheats":[],"title":"Game","id":"a/b?c","executable":"game.exe","version":"1",)"
    R"("author":"Ada","cheats_count":0,"banner_url":"https://example.invalid/b.png"})";
// The answer lists only the manifest's own fields: cheats_count from the input is gone, and
// cover_url and created_at appear as null.
const std::string trainer_json_answer =
    R"({"id":"a/b?c","title":"Game","executable":"game.exe","version":"1","author":"Ada",)"
    R"("cover_url":null,"banner_url":"https://example.invalid/b.png","cheats":[],)"
    R"("created_at":null})";

// The search resumes after the inserted text, so a replacement that contains `from` is not scanned
// again; for example, "{base}/x" with from "{base}" is replaced once.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Starts one exchange and waits for its answer, checking that the completion runs once, on a
// thread of the run time's.
template <typename T, typename Start>
Result<T> answer_of(Start start) {
    // The promise, the call counter and the thread id are shared with the completion, so a
    // completion that arrives after the 20-second wait has given up still writes to live objects.
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto thread = std::make_shared<std::thread::id>();
    start([promise, calls, thread](Result<T> result) {
        *thread = std::this_thread::get_id();
        // Only the first call fulfils the promise, since a second set_value would throw; later
        // calls are just counted.
        if (calls->fetch_add(1) == 0) promise->set_value(std::move(result));
    });
    auto future = promise->get_future();
    if (future.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "no answer within 20 seconds";
        return Error{"no answer"};
    }
    Result<T> result = future.get();

    // A second call would come from the same completion step, which has ended once the worker
    // that ran it is free again; with every worker taken by one task in turn, it has.
    std::vector<std::future<std::thread::id>> workers;
    // One task per worker reports its thread id and then blocks on the shared gate. Because no
    // task can finish before the gate opens, the ids gathered are those of all worker_threads
    // distinct workers.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> open = gate->get_future().share();
    for (std::size_t i = 0; i < worker_threads; ++i) {
        auto worker = std::make_shared<std::promise<std::thread::id>>();
        workers.push_back(worker->get_future());
        post_task([worker, open] {
            worker->set_value(std::this_thread::get_id());
            open.wait();
        });
    }
    std::vector<std::thread::id> worker_ids;
    // Each get blocks until its task has started, so by the end every worker is occupied; only
    // then does the gate open and release them.
    for (auto& worker : workers) worker_ids.push_back(worker.get());
    gate->set_value();
    // The completion's recorded thread must be one of the workers; a call made on some other
    // thread would fail here.
    EXPECT_NE(std::find(worker_ids.begin(), worker_ids.end(), *thread), worker_ids.end());
    EXPECT_EQ(calls->load(), 1);
    return result;
}

// A successful index is encoded back to JSON text, so the cases compare plain strings.
Result<std::string> index_answer(const ClientOptions& options) {
    auto result = answer_of<records::CloudIndexResponse>(
        [&](auto done) { fetch_cloud_index(options, std::move(done)); });
    if (!result) return Error{result.error()};
    return records::cloud_index_response_to_json(*result);
}

Result<std::string> trainer_answer(const ClientOptions& options, const std::string& game_id) {
    auto result = answer_of<records::TrainerManifest>(
        [&](auto done) { fetch_cloud_trainer(options, game_id, std::move(done)); });
    if (!result) return Error{result.error()};
    return records::trainer_manifest_to_json(*result);
}

Result<std::string> submit_answer(const ClientOptions& options, records::TrainerManifest manifest) {
    return answer_of<std::string>(
        [&](auto done) { submit_cloud_cheat(options, std::move(manifest), std::move(done)); });
}

// The CA file makes the client trust the server's test authority; the base address selects the
// listener.
ClientOptions options_for(const CatalogueServer& server, const std::string& listener = "https") {
    return {server.base_url(listener), server.ca_file()};
}

// An answer compared as one text: the re-encoded record, or "error: " and the error text.
std::string shown(const Result<std::string>& result) {
    // An empty result text and an error stay distinct because errors always carry the prefix.
    return result ? *result : "error: " + result.error();
}

// The requests that reached one listener, waiting for `expected` requests in all. The server
// logs a request before it replies, so by the time the client has answered, it is there.
std::vector<json> requests_on(CatalogueServer& server, const std::string& listener,
                              std::size_t expected = 0) {
    std::vector<json> on;
    // The wait counts requests on all listeners together; the listener filter is applied
    // afterwards.
    for (const json& request : server.requests(expected))
        if (request["listener"] == listener) on.push_back(request);
    return on;
}

// The names in the logged [name, value] pairs are lowercased before comparison, so `name` must be
// given in lowercase; the first matching pair wins.
std::optional<std::string> header(const json& request, const std::string& name) {
    for (const json& pair : request["headers"]) {
        std::string key = pair[0];
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == name) return pair[1].get<std::string>();
    }
    return std::nullopt;
}

// plan maps a path, or "*" for any path, to the reply the server gives there.
struct ReplyCase {
    const char* name;
    json plan;
    std::string answer;  // "{base}" stands for the server's base address
    bool large = false;  // tens of MiB: the time limit is widened so that a busy machine keeps it
};

// The options for a case's server: the cases whose answer is about size, not time, get all the
// time a busy machine may need.
ClientOptions options_for(const CatalogueServer& server, const ReplyCase& c) {
    ClientOptions options = options_for(server);
    // Only large cases get ten minutes; all others keep the client's default limit.
    if (c.large) options.time_limit = std::chrono::minutes(10);
    return options;
}

// gtest prints a case by its name instead of dumping the JSON plan.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class IndexReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(IndexReply, IsAnsweredAsTheServiceRules) {
    const ReplyCase& c = GetParam();
    CatalogueServer server(c.plan);
    // The port changes on every run, so {base} in the expected text is filled in from this server.
    EXPECT_EQ(shown(index_answer(options_for(server, c))),
              replace_all(c.answer, "{base}", server.base_url()));
    // Nothing ever reaches the plain listener: the client speaks HTTPS only.
    EXPECT_TRUE(requests_on(server, "http").empty());
}

const std::string parse_failure = "error: Failed to parse index JSON: failed to decode the response body";
// 32 shifted left by 20 is 33554432 bytes, that is 32 MiB.
constexpr std::size_t body_cap = std::size_t{32} << 20;
const std::string too_large = "error: Failed to parse index JSON: response larger than 32 MiB";

// Among these cases, a 204 reply fails as a parse error because an empty body is no index, and a
// leading byte order mark is refused. Status 599 shows "<unknown status code>". A 301 without
// Location, and a 300 or 304 even with one, are reported as the status and not followed. A
// redirect to plain http fails with the redirect message. In the exact-cap case, the spaces fill
// the rest of the cap: minimal_index.size() plus (33554432 − minimal_index.size()) is exactly
// 33554432 bytes after decompression.
const ReplyCase index_cases[] = {
    {"KeysReorderedAndExtraKeysDropped", {{index_path, {{"body", shuffled_index}}}},
     shuffled_index_answer},
    {"BlanksAfterTheBody", {{index_path, {{"body", minimal_index + " \r\n\t\n"}}}}, minimal_index},
    {"NoContent", {{index_path, {{"status", 204}}}}, parse_failure},
    {"TrailingCharacter", {{index_path, {{"body", minimal_index + "x"}}}}, parse_failure},
    {"ByteOrderMark", {{index_path, {{"body", "\xEF\xBB\xBF" + minimal_index}}}}, parse_failure},
    {"WrongShape", {{index_path, {{"body", R"({"version":"1.0"})"}}}}, parse_failure},
    {"NotFound", {{index_path, {{"status", 404}, {"body", "gone"}}}},
     "error: Server returned HTTP 404 Not Found"},
    {"ServerError", {{index_path, {{"status", 500}}}},
     "error: Server returned HTTP 500 Internal Server Error"},
    {"UnregisteredStatus", {{index_path, {{"status", 599}}}},
     "error: Server returned HTTP 599 <unknown status code>"},
    {"MovedWithoutLocation", {{index_path, {{"status", 301}}}},
     "error: Server returned HTTP 301 Moved Permanently"},
    // Waiting for this body would run into the time limit and give the body message instead.
    {"RefusedStatusBodyIsNeverRead",
     {{index_path, {{"status", 503}, {"body", "later"}, {"body_delay", 30}}}},
     "error: Server returned HTTP 503 Service Unavailable"},
    {"ConnectionLostInTheBody",
     {{index_path, {{"body", minimal_index}, {"sent_early", 5}, {"truncate", true}}}},
     "error: Failed to parse index JSON: failed to read the response body"},
    {"RedirectFollowed",
     {{index_path, {{"status", 302}, {"headers", {{"Location", "/elsewhere/index.json"}}}}},
      {"/elsewhere/index.json", {{"body", minimal_index}}}},
     minimal_index},
    {"RedirectToPlainHttpRefused",
     {{index_path, {{"status", 302}, {"headers", {{"Location", "http://127.0.0.1:{http}/plain"}}}}},
      {"/plain", {{"body", minimal_index}}}},
     "error: Failed to reach cloud server: failed to follow a redirect ({base}/trainers/index.json)"},
    {"NotModifiedWithLocation",
     {{index_path, {{"status", 304}, {"headers", {{"Location", "/elsewhere/index.json"}}}}},
      {"/elsewhere/index.json", {{"body", minimal_index}}}},
     "error: Server returned HTTP 304 Not Modified"},
    {"MultipleChoicesWithLocation",
     {{index_path, {{"status", 300}, {"headers", {{"Location", "/elsewhere/index.json"}}}}},
      {"/elsewhere/index.json", {{"body", minimal_index}}}},
     "error: Server returned HTTP 300 Multiple Choices"},
    {"EndlessRedirects", {{"*", {{"status", 307}, {"headers", {{"Location", "/again"}}}}}},
     "error: Failed to reach cloud server: failed to follow a redirect ({base}/trainers/index.json)"},
    // A body is capped at 32 MiB after decoding: exactly that much is read, a byte more is not.
    // The bodies travel compressed, a few hundred KiB on the wire: 32 MiB sent plain would race
    // the 8-second limit on a busy machine. The cap counts the bytes handed over, coded or not.
    {"CompressedBodyOfExactlyTheCap",
     {{index_path, {{"body", minimal_index}, {"repeat", {" ", body_cap - minimal_index.size()}}, {"gzip", true}}}},
     minimal_index, true},
    {"CompressedBodyOverTheCap",
     {{index_path, {{"body", minimal_index}, {"repeat", {" ", 48 << 20}}, {"gzip", true}}}},
     too_large, true},
};

// Each instance is named after its case, so a failure shows which reply was served.
INSTANTIATE_TEST_SUITE_P(Cases, IndexReply, ::testing::ValuesIn(index_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FetchCloudIndex, SendsOnlyTheAgreedHeaders) {
    // The redirect offers a cookie, which the followed request must not carry back.
    CatalogueServer server(json{
        {index_path, {{"status", 308}, {"headers", {{"Location", "/moved"}, {"Set-Cookie", "s=1; Path=/"}}}}},
        {"/moved", {{"body", minimal_index}}}});
    ASSERT_EQ(shown(index_answer(options_for(server))), minimal_index);

    // Both the first request and the one that follows the redirect must be logged on the TLS
    // listener.
    const auto requests = requests_on(server, "https", 2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], index_path);
    EXPECT_EQ(requests[1]["path"], "/moved");
    for (const json& request : requests) {
        EXPECT_EQ(request["method"], "GET");
        EXPECT_EQ(header(request, "accept"), "*/*");
        for (const char* absent : {"user-agent", "accept-encoding", "cookie", "authorization"})
            EXPECT_EQ(header(request, absent), std::nullopt) << absent;
    }
}

TEST(FetchCloudIndex, EveryCommandOpensItsOwnConnection) {
    // The server keeps connections open, so a client that pooled them would come back on one.
    CatalogueServer server(json{{index_path, {{"body", minimal_index}}}});
    ASSERT_EQ(shown(index_answer(options_for(server))), minimal_index);
    ASSERT_EQ(shown(index_answer(options_for(server))), minimal_index);

    const auto requests = requests_on(server, "https", 2);
    ASSERT_EQ(requests.size(), 2u);
    // Different client ports show that each command opened a new TCP connection.
    EXPECT_NE(requests[0]["client_port"], requests[1]["client_port"]);
}

// Each listener presents a certificate the client must refuse, and the message must carry
// libcurl's cause. With system_roots_only, an empty CA file is passed, so the test authority is
// not trusted.
TEST(FetchCloudIndex, RefusedCertificatesAreNamedWithTheirCause) {
    CatalogueServer server(json{{index_path, {{"body", minimal_index}}}});
    const struct {
        const char* listener;
        bool system_roots_only;
        const char* cause;
    } cases[] = {
        {"wrong_host", false,
         "SSL: no alternative certificate subject name matches target host name '127.0.0.1'"},
        {"expired", false, "SSL certificate problem: certificate has expired"},
        {"self_signed", false, "SSL certificate problem: self-signed certificate"},
        {"https", true, "SSL certificate problem: unable to get local issuer certificate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listener);
        const ClientOptions options{server.base_url(c.listener), c.system_roots_only ? "" : server.ca_file()};
        EXPECT_EQ(shown(index_answer(options)),
                  "error: Failed to reach cloud server: failed to send the request (" +
                      server.base_url(c.listener) + "/trainers/index.json): " + c.cause);
    }
    // Every refusal happens during the TLS handshake, so no HTTP request is ever logged on any of
    // these listeners.
    for (const char* listener : {"wrong_host", "expired", "self_signed", "https"})
        EXPECT_TRUE(requests_on(server, listener).empty()) << listener;
}

TEST(FetchCloudIndex, PlainHttpAddressIsRefused) {
    CatalogueServer server(json{{index_path, {{"body", minimal_index}}}});
    const std::string plain = "http://127.0.0.1:" + std::to_string(server.port("http")) + "/api/v1";
    EXPECT_EQ(shown(index_answer({plain, server.ca_file()})),
              "error: Failed to reach cloud server: failed to send the request (" + plain +
                  "/trainers/index.json)");
    EXPECT_TRUE(requests_on(server, "http").empty());
}

// Hosts that are the reserved invalid domain or lie under it are refused before any name lookup,
// whatever their letter case and with or without a trailing dot. Hosts that only contain the word
// are looked up, and since those lookups fail, the message has no cause.
TEST(FetchCloudIndex, CatalogueUnderTheInvalidDomainIsRefusedWithoutALookup) {
    const struct {
        const char* host;
        bool refused;
    } cases[] = {
        {"catalogue.pistonveil.invalid", true},
        {"Catalogue.Example.INVALID", true},
        {"invalid", true},
        {"catalogue.invalid.", true},
        // Only the reserved domain itself: these are looked up as usual.
        {"catalogue-invalid.test", false},
        {"invalid.test", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ClientOptions options;
        options.base_url = "https://" + std::string(c.host) + "/api/v1";
        // The counter is read before and after each call, so the first comparison proves that the
        // refusal made no lookup at all.
        const int lookups_before = name_lookups.load();
        const std::string sent = "error: Failed to reach cloud server: failed to send the request (" +
                                 options.base_url + "/trainers/index.json)";
        EXPECT_EQ(shown(index_answer(options)),
                  c.refused ? sent + ": no catalogue is configured in this build" : sent);
        if (c.refused)
            EXPECT_EQ(name_lookups.load(), lookups_before);
        else
            EXPECT_GT(name_lookups.load(), lookups_before);
    }
}

// The 8-second limit: these two take that long, and run alongside the other tests.
TEST(FetchCloudIndexSlow, BodyOutlastingTheLimitGivesTheBodyMessage) {
    CatalogueServer server(
        json{{index_path, {{"body", minimal_index}, {"sent_early", 4}, {"body_delay", 30}}}});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(shown(index_answer(options_for(server))),
              "error: Failed to parse index JSON: failed to read the response body");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 7500ms);
}

// With no head within the limit, the failure is reported as a send failure, also after at least
// 7.5 s.
TEST(FetchCloudIndexSlow, SilentServerGivesTheSendFailureMessage) {
    CatalogueServer server(json{{index_path, {{"body", minimal_index}, {"head_delay", 30}}}});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(shown(index_answer(options_for(server))),
              "error: Failed to reach cloud server: failed to send the request (" +
                  server.base_url() + "/trainers/index.json)");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 7500ms);
}

// The server holds the slow trainer reply until release. The index command must be answered while
// the slow one is still open, which wait_for(0s) confirms by timing out; after release, the slow
// command must succeed.
TEST(FetchCloudIndex, SlowCommandHoldsUpNoOther) {
    // The server holds the slow reply until the fast command has been answered.
    CatalogueServer server(json{{index_path, {{"body", minimal_index}}},
                            {"/api/v1/trainers/slow.json", {{"body", trainer_json}, {"hold", true}}}});
    const ClientOptions options = options_for(server);

    auto slow = std::make_shared<std::promise<bool>>();
    fetch_cloud_trainer(options, "slow", [slow](Result<records::TrainerManifest> result) {
        slow->set_value(result.ok());
    });
    auto slow_ok = slow->get_future();
    // This wait ensures the slow request has reached the server before the fast command starts.
    ASSERT_EQ(server.requests(1, 20s).size(), 1u);  // the slow exchange is under way

    EXPECT_EQ(shown(index_answer(options)), minimal_index);
    EXPECT_EQ(slow_ok.wait_for(0s), std::future_status::timeout);
    server.release();
    ASSERT_EQ(slow_ok.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(slow_ok.get());
}

std::size_t process_threads() {
    std::size_t count = 0;
    // Each entry in /proc/self/task is one thread of this process.
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// One hundred commands are started at once. The server holds each request, so only max_transfers
// of them run and the rest must queue, without any further requests or threads.
TEST(FetchCloudIndex, ManyCommandsAtOnceWaitTheirTurn) {
    CatalogueServer server(json{{index_path, {{"body", minimal_index}, {"hold", true}}}});
    const ClientOptions options = options_for(server);
    runtime_counters();  // starts the run time, so that its threads are counted in
    const std::size_t threads_before = process_threads();

    constexpr std::size_t command_count = 100;
    struct Shared {
        std::mutex mutex;
        std::size_t answered = 0;
        std::size_t succeeded = 0;
        std::promise<void> all;
    };
    auto shared = std::make_shared<Shared>();
    for (std::size_t i = 0; i < command_count; ++i) {
        fetch_cloud_index(options, [shared](Result<records::CloudIndexResponse> result) {
            std::lock_guard lock(shared->mutex);
            if (result) ++shared->succeeded;
            if (++shared->answered == command_count) shared->all.set_value();
        });
    }

    // The first transfers reach the server, which holds them; every other waits its turn.
    EXPECT_EQ(server.requests(max_transfers, 20s).size(), max_transfers);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    RuntimeCounters busy = runtime_counters();
    // The counters are polled every 10 ms, for up to 20 s, until the queue holds command_count −
    // max_transfers commands.
    while (busy.transfers_waiting != command_count - max_transfers && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        busy = runtime_counters();
    }
    EXPECT_EQ(busy.transfers_running, max_transfers);
    EXPECT_EQ(busy.transfers_waiting, command_count - max_transfers);
    // Called with at_least 0, requests() takes only the lines already logged: there must still be
    // exactly max_transfers, so no queued command has started.
    EXPECT_EQ(server.requests().size(), max_transfers);
    // At most one name-resolving thread of libcurl's for each running transfer.
    EXPECT_LE(process_threads(), threads_before + max_transfers);

    // Releasing lets every held reply go out; the remaining commands then run as slots free up,
    // and all must succeed within 60 s.
    server.release();
    ASSERT_EQ(shared->all.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(shared->succeeded, command_count);
    EXPECT_EQ(server.requests(command_count).size(), command_count);
    const RuntimeCounters after = runtime_counters();
    EXPECT_EQ(after.transfers_running, 0u);
    EXPECT_EQ(after.transfers_waiting, 0u);
}

struct TrainerCase {
    const char* name;
    std::string game_id;
    json reply;
    std::string path;    // the path the server must see
    std::string answer;  // "{base}" stands for the server's base address
    std::string listener = "https";
};

void PrintTo(const TrainerCase& c, std::ostream* out) { *out << c.name; }

class TrainerReply : public ::testing::TestWithParam<TrainerCase> {};

TEST_P(TrainerReply, IsAnsweredAsTheServiceRules) {
    const TrainerCase& c = GetParam();
    // The reply is served at every path, so the path the client chose is checked in the log rather
    // than by the plan.
    CatalogueServer server(json{{"*", c.reply}});
    EXPECT_EQ(shown(trainer_answer(options_for(server, c.listener), c.game_id)),
              replace_all(c.answer, "{base}", server.base_url(c.listener)));
    // The wrong_host case fails during the handshake and logs no request, so only https cases
    // check the logged request.
    if (c.listener == "https") {
        const auto requests = requests_on(server, c.listener, 1);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["method"], "GET");
        EXPECT_EQ(requests[0]["path"], c.path);
    }
}

// The game id is percent-encoded as one path segment (a/b?c becomes a%2Fb%3Fc), and an empty id
// gives "/.json". Every failed status reads "Trainer not found" with the registered phrase, even
// when the server sends its own reason. The send-failure message names the id unencoded.
const TrainerCase trainer_cases[] = {
    {"ExtraKeysDropped", "a/b?c", {{"body", trainer_json}}, "/api/v1/trainers/a%2Fb%3Fc.json",
     trainer_json_answer},
    {"NotFoundShowsTheRegisteredPhrase", "a/b?c", {{"status", 404}, {"reason", "Nope"}},
     "/api/v1/trainers/a%2Fb%3Fc.json", "error: Trainer not found (HTTP 404 Not Found)"},
    {"EveryFailedStatusIsNotFound", "game_1", {{"status", 500}}, "/api/v1/trainers/game_1.json",
     "error: Trainer not found (HTTP 500 Internal Server Error)"},
    {"EmptyGameId", "", {{"status", 404}}, "/api/v1/trainers/.json",
     "error: Trainer not found (HTTP 404 Not Found)"},
    {"ByteOrderMark", "x", {{"body", "\xEF\xBB\xBF" + trainer_json}}, "/api/v1/trainers/x.json",
     "error: Failed to parse trainer JSON: failed to decode the response body"},
    {"SendFailureShowsTheIdUnencoded", "a/b?c", {{"body", trainer_json}}, "",
     "error: Failed to download trainer a/b?c: failed to send the request "
     "({base}/trainers/a%2Fb%3Fc.json): SSL: no alternative certificate subject name matches "
     "target host name '127.0.0.1'",
     "wrong_host"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrainerReply, ::testing::ValuesIn(trainer_cases),
                         [](const auto& test) { return std::string(test.param.name); });

records::TrainerManifest sample_manifest() {
    records::TrainerManifest manifest;
    manifest.id = "game";
    // The quotes in the title make the submitted JSON contain escapes, which the byte-for-byte
    // body comparison then covers.
    manifest.title = "Say \"hi\"";
    manifest.executable = "game.exe";
    manifest.version = "1.0";
    manifest.author = "Ada";
    records::CheatItem cheat;
    cheat.id = "hp";
    cheat.name = "Health";
    cheat.category = "Player";
    cheat.cheat_type = records::CheatType::Gauge;
    cheat.value = 100;
    manifest.cheats.push_back(cheat);
    return manifest;
}

TEST(SubmitCloudCheat, PostsTheManifestAsJson) {
    CatalogueServer server(json{{submit_path, {{"body", "thanks"}}}});
    EXPECT_EQ(shown(submit_answer(options_for(server), sample_manifest())), "thanks");

    const auto requests = requests_on(server, "https", 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(requests[0]["path"], submit_path);
    EXPECT_EQ(header(requests[0], "content-type"), "application/json");
    EXPECT_EQ(header(requests[0], "accept"), "*/*");
    // The logged body arrives as hex; each pair of digits is turned back into one byte, so that
    // the comparison covers the exact bytes sent.
    const std::string body_hex = requests[0]["body_hex"];
    std::string body;
    for (std::size_t i = 0; i + 1 < body_hex.size(); i += 2)
        body += static_cast<char>(std::stoi(body_hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(body, records::trainer_manifest_to_json(sample_manifest()));
}

class SubmitReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(SubmitReply, IsAnsweredAsTheServiceRules) {
    const ReplyCase& c = GetParam();
    CatalogueServer server(c.plan);
    EXPECT_EQ(shown(submit_answer(options_for(server, c), sample_manifest())),
              replace_all(c.answer, "{base}", server.base_url()));
}

// Submission replies are returned as text: a 204 gives the empty text and a JSON reply stays as
// written. An iso-8859-1 label decodes as windows-1252, giving U+20AC and U+00E9. A byte order
// mark in the body wins over the header's charset, and malformed UTF-8 becomes U+FFFD. An
// oversized or cut-off body gives its bare description, with no prefix.
const ReplyCase submit_cases[] = {
    {"NoContentIsTheEmptyText", {{submit_path, {{"status", 204}}}}, ""},
    {"JsonReplyStaysText", {{submit_path, {{"body", R"({"ok": true})"}}}}, R"({"ok": true})"},
    {"Latin1LabelMeansWindows1252",
     {{submit_path, {{"body_hex", "80e9"}, {"headers", {{"Content-Type", "text/plain; charset=iso-8859-1"}}}}}},
     "\u20AC\u00E9"},
    {"ByteOrderMarkBeatsTheHeader",
     {{submit_path, {{"body_hex", "fffe6f006b00"}, {"headers", {{"Content-Type", "text/plain; charset=utf-8"}}}}}},
     "ok"},
    {"MalformedUtf8IsReplaced", {{submit_path, {{"body_hex", "6fff6b"}}}}, "o\uFFFDk"},
    {"FailedStatus", {{submit_path, {{"status", 500}}}},
     "error: Submission failed (HTTP 500 Internal Server Error)"},
    {"BodyOverTheCapIsTheBareDescription", {{submit_path, {{"repeat", {"x", body_cap + 1}}, {"gzip", true}}}},
     "error: response larger than 32 MiB", true},
    {"UnreadableBodyIsTheBareDescription",
     {{submit_path, {{"body", "accepted"}, {"sent_early", 3}, {"truncate", true}}}},
     "error: failed to read the response body"},
    {"SendFailure", {{submit_path, {{"status", 302}, {"headers", {{"Location", "http://127.0.0.1:{http}/"}}}}}},
     "error: Failed to submit cheat to cloud: failed to follow a redirect ({base}/trainers/submit.php)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SubmitReply, ::testing::ValuesIn(submit_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(EncodePathSegment, EscapesEveryByteOutsideTheUnreservedSet) {
    const struct {
        const char* text;
        const char* segment;
    } cases[] = {
        {"", ""},
        {"Game_01", "Game_01"},
        {"a-b.c~d", "a-b.c~d"},
        {"a/b?c", "a%2Fb%3Fc"},
        {"# %", "%23%20%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"+:@!", "%2B%3A%40%21"},
    };
    // Only letters, digits and - . _ ~ are kept. Every other byte becomes % and two uppercase hex
    // digits; a multi-byte UTF-8 character is escaped byte by byte.
    for (const auto& c : cases) EXPECT_EQ(encode_path_segment(c.text), c.segment) << c.text;
}

TEST(StatusText, UsesTheRegisteredPhrase) {
    const struct {
        long code;
        const char* text;
    } cases[] = {
        {200, "200 OK"},
        {301, "301 Moved Permanently"},
        {404, "404 Not Found"},
        {413, "413 Content Too Large"},
        {418, "418 <unknown status code>"},
        {500, "500 Internal Server Error"},
        {599, "599 <unknown status code>"},
    };
    // The registered phrase is used (413 reads "Content Too Large"), and a code with no registered
    // phrase, such as 418 or 599, shows "<unknown status code>".
    for (const auto& c : cases) EXPECT_EQ(status_text(c.code), c.text) << c.code;
}

} // namespace
} // namespace pv::cloud
