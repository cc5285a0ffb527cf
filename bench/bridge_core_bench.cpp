// bridge_core_bench: the core's own share of the bridge benchmark. Times, on a running process,
// the scans that bridge_bench sends through the page, once as the scan alone and once as the
// whole command as the program runs it (the request's text read, the arguments decoded, the
// scan, the answer's text written; a next scan names the list the core kept, and once more with
// the list sent in full), plus the read limit of the process's writable memory.
// Usage: bridge_core_bench --pid P --few-target V [--runs R] [--read-limit] [--only CASE]
// (--only: that case alone, for a profiler)
// Prints one JSON object: for every case a list of milliseconds per run.
#include "lib/arguments.hpp"
#include "lib/commands.hpp"
#include "memory/process.hpp"
#include "memory/scanner.hpp"
#include "records/json_write.hpp"
#include "records/value_reader.hpp"
#include "shell/heap.hpp"
#include "shell/ipc.hpp"

#include <nlohmann/json.hpp>
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

#include <sys/uio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using pv::records::DataType;

constexpr std::size_t mib = 1024 * 1024;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bridge_core_bench: %s\n", what.c_str());
    std::exit(1);
}

double ms_of(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Keeps the answer's text, as the web view's reply would take it, and a scan's match list.
class KeptReply final : public pv::shell::InvokeReply {
public:
    void resolve(std::string json) override { text = std::move(json); }
    void resolve_matches(std::string json, pv::shell::MatchList list) override {
        text = std::move(json);
        matches = std::move(list);
    }
    void reject(std::string message) override { fail("the command failed: " + message); }
    std::string text;
    pv::shell::MatchList matches;
};

// The whole command: the request's text as the page sends it, through to the answer's text; a
// match list it names is taken from `kept`.
std::shared_ptr<KeptReply> run_command(const std::string& request, pv::shell::KeptMatchLists& kept) {
    auto message = pv::shell::parse_invoke_message(request);
    if (!message) fail("unreadable request: " + message.error());
    if (!pv::shell::attach_kept_matches(*message, kept)) fail("the request names a list that is not kept");
    auto reply = std::make_shared<KeptReply>();
    pv::shell::handle_invoke(pv::lib::dispatch_command, std::move(*message), reply);
    return reply;
}

std::shared_ptr<KeptReply> run_command(const std::string& request) {
    pv::shell::KeptMatchLists none;
    return run_command(request, none);
}

std::string request_text(std::string_view name, const nlohmann::json& args) {
    return nlohmann::json{{"cmd", name}, {"args", args}}.dump();
}

std::string matches_request(std::uint32_t pid, const std::vector<pv::records::MemoryMatch>& matches) {
    std::string list;
    pv::records::serialize_memory_matches(matches, list);
    return R"({"cmd":"next_scan_cmd","args":{"pid":)" + std::to_string(pid) + R"(,"currentMatches":)" + list +
           R"(,"conditionType":"unchanged","val1":null,"val2":null}})";
}

// Every writable region read in parallel, 1 MiB per process_vm_readv call, nothing compared.
double read_limit_ms(std::uint32_t pid) {
    struct Chunk {
        std::uint64_t address;
        std::size_t size;
    };
    std::vector<Chunk> chunks;
    for (const auto& region : pv::memory::system_process_access().list_memory_regions(pid)) {
        if (!region.is_writable) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += mib)
            chunks.push_back({region.base + offset, static_cast<std::size_t>(std::min<std::uint64_t>(mib, region.size - offset))});
    }
    return ms_of([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks.size(), 1), [&](const tbb::blocked_range<std::size_t>& r) {
            thread_local std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[mib]);
            for (std::size_t i = r.begin(); i != r.end(); ++i) {
                iovec local{buffer.get(), chunks[i].size};
                iovec remote{reinterpret_cast<void*>(chunks[i].address), chunks[i].size};
                // A region that went away meanwhile reads short; the limit is what could be read.
                (void)process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
            }
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t pid = 0;
    double few_target = 0;
    int runs = 7;
    bool read_limit = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--pid" && has_value) pid = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--few-target" && has_value) few_target = std::strtod(argv[++i], nullptr);
        else if (arg == "--runs" && has_value) runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--read-limit") read_limit = true;
        else if (arg == "--only" && has_value) only = argv[++i];
        else fail("usage: bridge_core_bench --pid P --few-target V [--runs R] [--read-limit] [--only CASE]");
    }
    if (pid == 0) fail("no --pid given");
    pv::shell::keep_freed_message_memory(); // as the program does
    const auto& access = pv::memory::system_process_access();

    const auto scanned = pv::memory::first_scan(access, pid, 1, DataType::Int32);
    if (!scanned) fail(scanned.error());
    const pv::records::ScanResult& many = scanned.value();
    if (many.matches.size() < 10000) fail("the process holds fewer than 10,000 Int32 values of 1");
    const std::string few_request =
        request_text("first_scan_cmd", {{"pid", pid}, {"targetValue", few_target}, {"dataType", "Int32"}});
    const std::string many_request =
        request_text("first_scan_cmd", {{"pid", pid}, {"targetValue", 1}, {"dataType", "Int32"}});
    const std::string next_request = matches_request(pid, many.matches);
    // What the page sends for a next scan of the very list it was answered: the list's number.
    pv::shell::KeptMatchLists kept;
    kept.keep(kept.claim(1), run_command(many_request)->matches);
    const std::string named_request = R"({"cmd":"next_scan_cmd","args":{"pid":)" + std::to_string(pid) +
                                      R"(,"conditionType":"unchanged","val1":null,"val2":null},)"
                                      R"("keepMatchesAs":2,"currentMatchesKept":1})";
    const std::string frozen_request = request_text("list_frozen_cmd", nlohmann::json::object());

    nlohmann::json out = nlohmann::json::object();
    auto add_timed = [&](const char* name, const std::function<double()>& timed) {
        if (!only.empty() && only != name) return;
        timed(); // warm: the pool's threads, the first page faults
        auto& list = out[name] = nlohmann::json::array();
        for (int r = 0; r < runs; ++r) list.push_back(timed());
    };
    auto add = [&](const char* name, const std::function<void()>& work) { add_timed(name, [&] { return ms_of(work); }); };
    add("first_scan_few.scan", [&] { (void)pv::memory::first_scan(access, pid, few_target, DataType::Int32); });
    add("first_scan_few.command", [&] { (void)run_command(few_request); });
    add("first_scan_10000.scan", [&] { (void)pv::memory::first_scan(access, pid, 1, DataType::Int32); });
    add("first_scan_10000.command", [&] { (void)run_command(many_request); });
    add("next_scan_10000.scan",
        [&] { (void)pv::memory::next_scan(access, pid, many.matches, "unchanged", std::nullopt, std::nullopt); });
    add("next_scan_10000.command", [&] { (void)run_command(named_request, kept); });
    add("next_scan_10000.command_sent", [&] { (void)run_command(next_request); });
    add("next_scan_10000.answer", [&] { (void)pv::records::scan_result_to_json(many); });
    // The same request through the full JSON reader (a tree of the whole text, then the records).
    add("next_scan_10000.request_tree", [&] {
        const auto tree = nlohmann::json::parse(next_request);
        if (!pv::records::deserialize_memory_matches_from_value(tree["args"]["currentMatches"])) fail("no matches");
    });
    add("next_scan_10000.request", [&] {
        auto message = pv::shell::parse_invoke_message(next_request);
        if (!message) fail("unreadable request");
        if (!pv::lib::ArgReader("next_scan_cmd", message->body).memory_matches("currentMatches")) fail("no matches");
    });
    add("list_frozen.command", [&] { (void)run_command(frozen_request); });
    if (read_limit) add_timed("read_limit", [&] { return read_limit_ms(pid); });
    out["sizes"] = {{"first_scan_10000.answer", run_command(many_request)->text.size()},
                    {"next_scan_10000.request", next_request.size()}};
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
