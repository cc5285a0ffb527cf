// Throughput of scan_aob over a target with 256 MiB of code-like executable memory, against the
// read limit: the same memory read in the same windows on the same pool, without searching.
#include "memory/aob.hpp"
#include "memory/process.hpp"

#include <tbb/parallel_for.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using pv::memory::MemoryRegion;

constexpr std::size_t code_size = 256ull << 20;
constexpr std::size_t planted_every = 4ull << 20;
constexpr std::uint64_t window = 1ull << 20;
constexpr int rounds = 7;
// mov rcx, [rip + disp32]; test rcx, rcx; je short
constexpr const char* pattern = "48 8B 0D ?? ?? ?? ?? 48 85 C9 74 ??";
constexpr std::uint8_t planted[] = {0x48, 0x8B, 0x0D, 0x10, 0x20, 0x30, 0x00, 0x48, 0x85, 0xC9, 0x74, 0x07};

// Fills `out` with a stream of common x86-64 instruction encodings and random operands.
void fill_with_code(std::uint8_t* out, std::size_t size) {
    struct Template {
        std::vector<int> bytes; // -1: a random operand byte, -2: a small displacement
        int weight;
    };
    const Template templates[] = {
        {{0x48, 0x8B, 0x05, -1, -1, -1, 0x00}, 6}, // mov rax, [rip + d]
        {{0x48, 0x8B, 0x0D, -1, -1, -1, 0x00}, 3}, // mov rcx, [rip + d]
        {{0x48, 0x89, 0x5C, 0x24, -2}, 5},         // mov [rsp + d], rbx
        {{0x48, 0x8B, 0x44, 0x24, -2}, 5},         // mov rax, [rsp + d]
        {{0x48, 0x83, 0xEC, -2}, 3},               // sub rsp, n
        {{0x48, 0x83, 0xC4, -2}, 3},               // add rsp, n
        {{0x48, 0x85, 0xC0}, 4},                   // test rax, rax
        {{0x48, 0x85, 0xC9}, 2},                   // test rcx, rcx
        {{0x74, -2}, 4},                           // je short
        {{0x75, -2}, 4},                           // jne short
        {{0xE8, -1, -1, -1, -1}, 7},               // call rel32
        {{0xE9, -1, -1, -1, -1}, 2},               // jmp rel32
        {{0x0F, 0x84, -1, -1, 0x00, 0x00}, 2},     // je near
        {{0x8B, 0x45, -2}, 3},                     // mov eax, [rbp + d]
        {{0x89, 0x45, -2}, 3},                     // mov [rbp + d], eax
        {{0x48, 0x8D, 0x4C, 0x24, -2}, 3},         // lea rcx, [rsp + d]
        {{0x4C, 0x8B, 0xC0}, 2},                   // mov r8, rax
        {{0x33, 0xC0}, 2},                         // xor eax, eax
        {{0xF3, 0x0F, 0x10, 0x45, -2}, 2},         // movss xmm0, [rbp + d]
        {{0x0F, 0x1F, 0x44, 0x00, 0x00}, 1},       // nop dword
        {{0xC3}, 2},                               // ret
        {{0xCC}, 1},                               // int3 padding
        {{0x41, 0x57}, 2},                         // push r15
        {{0x5B}, 1},                               // pop rbx
    };
    std::vector<int> weights;
    for (const auto& t : templates) weights.push_back(t.weight);
    std::mt19937_64 random(2024);
    std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::size_t at = 0;
    while (at < size) {
        for (int b : templates[pick(random)].bytes) {
            if (at == size) break;
            if (b == -1) b = static_cast<int>(random() & 0xFF);
            if (b == -2) b = static_cast<int>(random() % 0x40) * 8 % 0x100;
            out[at++] = static_cast<std::uint8_t>(b);
        }
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The read limit: every executable region read in windows on the pool, nothing searched.
void read_all(const pv::memory::ProcessAccess& access, std::uint32_t pid, const std::vector<MemoryRegion>& regions) {
    struct Piece {
        std::uint64_t address, size;
    };
    std::vector<Piece> pieces;
    for (const auto& r : regions)
        for (std::uint64_t offset = 0; offset < r.size; offset += window)
            pieces.push_back({r.base + offset, std::min(window, r.size - offset)});
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t i) {
        thread_local std::vector<std::uint8_t> buffer(window);
        access.read_into(pid, pieces[i].address, std::span(buffer.data(), pieces[i].size));
    });
}

} // namespace

int main() {
    void* memory = mmap(nullptr, code_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    auto* code = static_cast<std::uint8_t*>(memory);
    fill_with_code(code, code_size);
    std::size_t expected = 0;
    for (std::size_t at = planted_every / 2; at + sizeof planted <= code_size; at += planted_every, ++expected)
        std::memcpy(code + at, planted, sizeof planted);
    mprotect(memory, code_size, PROT_READ | PROT_EXEC);

    // The target: a child that keeps the filled pages (already touched) until the pipe closes.
    int gate[2];
    const pid_t child = pipe(gate) == 0 ? fork() : -1;
    if (child < 0) {
        std::perror("starting the target");
        return 1;
    }
    if (child == 0) {
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) < 0) {
        }
        _exit(0);
    }
    close(gate[0]);
    munmap(memory, code_size);

    const auto& access = pv::memory::system_process_access();
    const auto pid = static_cast<std::uint32_t>(child);
    std::vector<MemoryRegion> executable;
    for (const auto& r : access.list_memory_regions(pid))
        if (r.is_executable) executable.push_back(r);
    std::uint64_t bytes = 0;
    for (const auto& r : executable) bytes += r.size;

    double best_read = 1e9;
    double best_scan = 1e9;
    std::size_t hits = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = std::chrono::steady_clock::now();
        read_all(access, pid, executable);
        best_read = std::min(best_read, seconds_since(start));
        start = std::chrono::steady_clock::now();
        hits = pv::memory::scan_aob(access, pid, pattern).value().size();
        best_scan = std::min(best_scan, seconds_since(start));
    }
    close(gate[1]);
    waitpid(child, nullptr, 0);

    const double gib = static_cast<double>(bytes) / (1ull << 30);
    std::printf("executable memory: %.1f MiB in %zu regions; pattern \"%s\": %zu hits (%zu planted)\n",
                static_cast<double>(bytes) / (1 << 20), executable.size(), pattern, hits, expected);
    std::printf("read limit: %.2f GiB/s (%.1f ms)\n", gib / best_read, best_read * 1e3);
    std::printf("scan_aob:   %.2f GiB/s (%.1f ms), %.0f %% of the read limit (target: at least 25 %%)\n",
                gib / best_scan, best_scan * 1e3, 100.0 * best_read / best_scan);
    return hits >= expected ? 0 : 1;
}
