// scan_bench: times the value scanner on a game-like target against the read limit of this
// machine and against the scanmem peer tool, and on a large reservation that the target never
// wrote, private or shared. Usage: scan_bench [--mib N] [--runs R] [--untouched-gib G]
// [--shared-gib S] (G or S 0 leaves that case out).
#include "memory/process.hpp"
#include "memory/scanner.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <spawn.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Passed to posix_spawn so the target starts with this process's environment.
extern char** environ;

namespace {

using pv::memory::MemoryRegion;
using pv::records::DataType;
using Clock = std::chrono::steady_clock;

constexpr std::size_t mib = 1024 * 1024;
// The size of each process_vm_readv call in the read limit.
constexpr std::size_t read_limit_chunk = mib;

// The values the target plants (see scan_bench_target.cpp).
constexpr double planted_int32 = 1234567;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The bench target as a child: started with its standard input on a pipe, so that closing
// the pipe ends it.
class Target {
public:
    // With untouched_gib 0 the argument list ends after the size, so "shared" is not passed
    // either; the target then gets only its mebibytes.
    explicit Target(std::size_t mebibytes, std::size_t untouched_gib = 0, bool shared = false) {
        int to_child[2];
        int from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) fail("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The pipe ends become the child's standard input and output; the child also closes the
        // parent's ends, or it would keep its own input pipe open and never see it close.
        posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
        posix_spawn_file_actions_addclose(&actions, to_child[1]);
        posix_spawn_file_actions_addclose(&actions, from_child[0]);
        std::string program = PV_BENCH_TARGET_PATH;
        std::string size = std::to_string(mebibytes);
        std::string untouched = std::to_string(untouched_gib);
        std::string sharing = "shared";
        char* argv[] = {program.data(), size.data(), untouched_gib == 0 ? nullptr : untouched.data(),
                        shared ? sharing.data() : nullptr, nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) fail("posix_spawn");
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends, so closing input_ later is the last writer going away
        // and the target reads end of input.
        close(to_child[0]);
        close(from_child[1]);
        input_ = to_child[1];
        std::FILE* out = fdopen(from_child[0], "r");
        char line[256] = {};
        // Blocks until the target has written its first line, so no scan starts before the
        // target's memory is planted.
        if (out == nullptr || std::fgets(line, sizeof line, out) == nullptr) fail("the target did not start");
        unsigned long long bytes = 0;
        int pid = 0;
        // The line must be "ready <pid> <bytes>"; the pid read there is discarded in favour of the
        // one posix_spawn gave, and bytes becomes planted_writable().
        if (std::sscanf(line, "ready %d %llu", &pid, &bytes) != 2) fail("the target answered no ready line");
        writable_ = bytes;
        std::fclose(out);
    }
    // Closing the input comes first: the target only ends when its input closes, so waiting before
    // it would never return.
    ~Target() {
        close(input_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
    std::uint64_t planted_writable() const { return writable_; }

    // Static so the free functions below can end the program with the same prefix.
    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "scan_bench: %s\n", what);
        std::exit(1);
    }

private:
    pid_t pid_ = 0;
    int input_ = -1;
    std::uint64_t writable_ = 0;
};

// Resident memory of a process in KiB, from /proc/PID/status ("VmRSS" or "VmHWM").
std::uint64_t status_kib(const char* key, const std::string& pid = "self") {
    // Reads the file word by word; the key must carry its colon, e.g. "VmRSS:" followed by "12345"
    // answers 12345. A missing key or an unreadable file (a process that has ended) answers 0.
    std::ifstream status("/proc/" + pid + "/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            std::uint64_t kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

// Runs `work` and answers the growth of the resident set at its peak, in bytes: the peak is
// reset first (clear_refs 5), then read after.
std::uint64_t peak_growth(const std::function<void()>& work) {
    const std::uint64_t before = status_kib("VmRSS:");
    // The temporary stream is flushed and closed at the end of this statement, so the reset
    // happens before work() starts.
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    const std::uint64_t peak = status_kib("VmHWM:");
    // Clamped at 0 when the peak did not pass the earlier resident size; e.g. before 100000 KiB,
    // peak 100512 KiB gives 512 * 1024 bytes.
    return peak > before ? (peak - before) * 1024 : 0;
}

struct Timing {
    double best = 0;
    double median = 0;
};

// Needs at least one value. The median is the element at size / 2, so for 4 runs it is the third
// smallest.
Timing timing_of(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
}

// All writable regions read in parallel, 1 MiB per process_vm_readv call, nothing compared.
double read_limit_seconds(std::uint32_t pid, const std::vector<MemoryRegion>& regions) {
    struct Chunk {
        std::uint64_t address;
        std::size_t size;
    };
    std::vector<Chunk> chunks;
    // Each writable region is cut into 1 MiB chunks with a shorter last one; a 2.5 MiB region
    // gives 1, 1 and 0.5 MiB.
    for (const MemoryRegion& region : regions) {
        if (!region.is_writable) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += read_limit_chunk)
            chunks.push_back({region.base + offset,
                              static_cast<std::size_t>(std::min<std::uint64_t>(read_limit_chunk, region.size - offset))});
    }
    const auto start = Clock::now();
    // A grain of 1 lets every chunk go to a different worker; the buffer is allocated once per
    // worker thread and reused across calls.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks.size(), 1), [&](const tbb::blocked_range<std::size_t>& r) {
        thread_local std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[read_limit_chunk]);
        for (std::size_t i = r.begin(); i != r.end(); ++i) {
            iovec local{buffer.get(), chunks[i].size};
            iovec remote{reinterpret_cast<void*>(chunks[i].address), chunks[i].size};
            // Unlike the scanner, a failed read here ends the benchmark, so the limit always
            // covers every writable byte listed.
            if (process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0) < 0)
                Target::fail("process_vm_readv failed in the read limit");
        }
    });
    return seconds_since(start);
}

struct ScanmemRun {
    double seconds = 0;
    std::string matches; // the count scanmem reports, as it prints it
};

// The shell's `command -v` exits with 0 only when the program is found.
bool scanmem_installed() { return std::system("command -v scanmem >/dev/null 2>&1") == 0; }

// scanmem's first int32 scan of the target, run as a separate program.
ScanmemRun run_scanmem(std::uint32_t pid) {
    // All scanmem commands go in one -c string, searching the planted Int32 value; stderr is
    // merged into the pipe so every line it reports is seen.
    const std::string command = "scanmem -p " + std::to_string(pid) +
                                " -c 'option region_scan_level 3;option scan_data_type int32;reset;" +
                                std::to_string(static_cast<long>(planted_int32)) + ";exit' 2>&1";
    ScanmemRun run;
    const auto start = Clock::now();
    std::FILE* out = popen(command.c_str(), "r");
    // When popen fails the run answers 0 seconds and no count, which main prints as "?".
    if (out == nullptr) return run;
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), line.size(), out) != nullptr) {
        const std::string text = line.data();
        const auto at = text.find("we currently have ");
        // Takes the word after the 18-character phrase, up to the next space; "we currently have
        // 42 matches." gives "42". A later such line replaces an earlier one.
        if (at != std::string::npos) run.matches = text.substr(at + 18, text.find(' ', at + 18) - (at + 18));
    }
    pclose(out);
    // The time covers scanmem's whole run as a program: its start, its scan and its exit.
    run.seconds = seconds_since(start);
    return run;
}

// Decimal gigabytes (1e9 bytes), while sizes are printed in MiB.
double gigabytes_per_second(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e9; }

} // namespace

int main(int argc, char** argv) {
    std::size_t mebibytes = 1024;
    int runs = 3;
    std::size_t untouched_gib = 8;
    std::size_t shared_gib = 2;
    // Arguments go in flag and value pairs; an unknown flag is skipped with its value, and a last
    // flag without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--mib") == 0) mebibytes = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--untouched-gib") == 0) untouched_gib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--shared-gib") == 0) shared_gib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }

    std::printf("starting a target of %zu MiB...\n", mebibytes);
    Target target(mebibytes);
    const auto& access = pv::memory::system_process_access();
    const std::vector<MemoryRegion> regions = access.list_memory_regions(target.pid());
    std::uint64_t writable = 0;
    std::size_t writable_regions = 0;
    // The sum of writable region sizes is the byte count behind every rate below, the read limit's
    // included, so the percentages compare like with like.
    for (const MemoryRegion& region : regions)
        if (region.is_writable) {
            writable += region.size;
            ++writable_regions;
        }
    std::printf("target %u: %zu regions listed, %zu writable holding %.1f MiB (%.1f MiB planted)\n", target.pid(),
                regions.size(), writable_regions, static_cast<double>(writable) / mib,
                static_cast<double>(target.planted_writable()) / mib);
    std::printf("worker threads: %d\n\n", tbb::this_task_arena::max_concurrency());

    struct Case {
        const char* name;
        DataType type;
        double value;
        std::vector<double> seconds;
        pv::records::ScanResult result;
    };
    Case cases[] = {
        {"Int32", DataType::Int32, planted_int32, {}, {}},
        {"Float", DataType::Float, 4321.5, {}, {}},
        {"Double", DataType::Double, 98765.4321, {}, {}},
        {"Int64", DataType::Int64, static_cast<double>(0x0102030405060708), {}, {}},
        {"Byte", DataType::Byte, 165, {}, {}},
    };

    // The read limit and the scans take turns, so that a change in the machine's load
    // touches both alike. A first round warms the pool, the buffers and the page tables.
    std::vector<double> limit_runs;
    std::uint64_t peak_extra = 0;
    // runs + 1 rounds, round 0 untimed; e.g. runs 3 gives 4 rounds and 3 timings for each case and
    // for the limit.
    for (int r = 0; r <= runs; ++r) {
        const double limit_seconds = read_limit_seconds(target.pid(), regions);
        if (r > 0) limit_runs.push_back(limit_seconds);
        for (Case& c : cases) {
            // Peak growth is measured in every round, the warm one included; each case keeps the
            // result of its last round.
            const std::uint64_t growth = peak_growth([&] {
                const auto start = Clock::now();
                // value() throws when the scan fails, ending the benchmark.
                c.result = pv::memory::first_scan(access, target.pid(), c.value, c.type).value();
                if (r > 0) c.seconds.push_back(seconds_since(start));
            });
            peak_extra = std::max(peak_extra, growth);
        }
    }
    const Timing limit = timing_of(limit_runs);
    // Rates use the best time; a case's share of the limit is limit.best / t.best, since both
    // divide the same byte count.
    const double limit_rate = gigabytes_per_second(writable, limit.best);
    std::printf("read limit (1 MiB per process_vm_readv, no compare): best %.1f ms = %.1f GB/s, median %.1f ms\n\n",
                limit.best * 1e3, limit_rate, limit.median * 1e3);
    for (const Case& c : cases) {
        const Timing t = timing_of(c.seconds);
        const double rate = gigabytes_per_second(writable, t.best);
        std::printf("first scan %-6s best %7.1f ms = %5.1f GB/s (%3.0f %% of the read limit), median %7.1f ms, "
                    "%llu matches, %zu kept\n",
                    c.name, t.best * 1e3, rate, 100 * rate / limit_rate, t.median * 1e3,
                    static_cast<unsigned long long>(c.result.match_count), c.result.matches.size());
    }
    // The Int32 matches of the last round become the candidates for the next scans, and the Int32
    // median is the yardstick for scanmem.
    const double int32_median = timing_of(cases[0].seconds).median;
    const std::vector<pv::records::MemoryMatch>& candidates = cases[0].result.matches;

    std::vector<double> next_seconds;
    std::size_t survivors = 0;
    // 20 * runs next scans with no warm round, so the worst time printed may include a first-call
    // cost.
    for (int r = 0; r < 20 * runs; ++r) {
        const std::uint64_t growth = peak_growth([&] {
            const auto start = Clock::now();
            const auto result =
                pv::memory::next_scan(access, target.pid(), candidates, "exact", planted_int32, std::nullopt);
            next_seconds.push_back(seconds_since(start));
            survivors = result.matches.size();
        });
        peak_extra = std::max(peak_extra, growth);
    }
    const Timing next = timing_of(next_seconds);
    std::printf("\nnext scan of %zu candidates: best %.2f ms, median %.2f ms, worst %.2f ms, %zu kept\n",
                candidates.size(), next.best * 1e3, next.median * 1e3,
                *std::max_element(next_seconds.begin(), next_seconds.end()) * 1e3, survivors);
    std::printf("peak extra resident memory of the scanner: %.1f MiB\n",
                static_cast<double>(peak_extra) / static_cast<double>(mib));

    // Only 4 pages of each reservation were ever written: a first scan must neither read the rest
    // nor make the target (or, for shared memory, the file behind it) allocate it.
    for (const auto& [gib, shared] : {std::pair{untouched_gib, false}, std::pair{shared_gib, true}}) {
        // A size of 0 given on the command line leaves that reservation case out.
        if (gib == 0) continue;
        const char* kind = shared ? "shared" : "private";
        std::printf("\nstarting a target with %zu GiB of %s memory reserved and not written (16 MiB of noise "
                    "beside it)...\n",
                    gib, kind);
        // The target is started per case and ended when `sparse` goes out of scope at the end of
        // the iteration.
        Target sparse(16, gib, shared);
        const std::string pid = std::to_string(sparse.pid());
        // The target's own resident and shared resident sizes, read before and after the scans,
        // show whether scanning made its untouched pages resident.
        const std::uint64_t resident_before = status_kib("VmRSS:", pid);
        const std::uint64_t shmem_before = status_kib("RssShmem:", pid);
        std::vector<double> seconds;
        pv::records::ScanResult result;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            result = pv::memory::first_scan(access, sparse.pid(), planted_int32, DataType::Int32).value();
            seconds.push_back(seconds_since(start));
        }
        const std::uint64_t resident_after = status_kib("VmRSS:", pid);
        const std::uint64_t shmem_after = status_kib("RssShmem:", pid);
        const Timing t = timing_of(seconds);
        std::printf("first scan Int32 of the %s reservation: best %.1f ms, median %.1f ms, %llu matches; target "
                    "resident %.1f MiB before, %.1f MiB after (shared memory %.1f MiB before, %.1f MiB after)\n",
                    kind, t.best * 1e3, t.median * 1e3, static_cast<unsigned long long>(result.match_count),
                    static_cast<double>(resident_before) / 1024, static_cast<double>(resident_after) / 1024,
                    static_cast<double>(shmem_before) / 1024, static_cast<double>(shmem_after) / 1024);
    }

    // scanmem scans the first target, still running, so its count can be set beside ours for the
    // same memory.
    if (scanmem_installed()) {
        const ScanmemRun peer = run_scanmem(target.pid());
        std::printf("\nscanmem first int32 scan: %.2f s, %s matches; %.0fx our Int32 median\n", peer.seconds,
                    peer.matches.empty() ? "?" : peer.matches.c_str(), peer.seconds / int32_median);
    } else {
        std::printf("\nscanmem is not installed: no peer figure\n");
    }
    return 0;
}
