// scan_bench_target: a game-like process for the scan benchmark.
//
// Usage: scan_bench_target MIB [UNTOUCHED_GIB [shared]]. Maps MIB MiB of read-write memory as
// regions of mixed sizes (64 KiB to 256 MiB, each its own mapping), fills every page with noise,
// plants the values below, and adds a few read-only pages. With UNTOUCHED_GIB, also reserves that
// many GiB of read-write memory (MAP_NORESERVE; shared anonymous memory with "shared") of which
// only 4 pages are written, each holding the int32 once. Then prints one line,
// "ready PID WRITABLE_BYTES" (the noise), and waits until its standard input ends or reads "exit".
//   int32  1234567            at 12,000 positions (multiples of 4)
//   float  4321.5             at 5,000 positions
//   double 98765.4321         at 5,000 positions (half of them at offsets 4 mod 8)
//   int64  0x0102030405060708 at 5,000 positions (half of them at offsets 4 mod 8)
// The byte scan's value occurs in the noise about once in 256 bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kib = 1024;
constexpr std::size_t mib = 1024 * kib;

struct Region {
    std::uint8_t* base;
    std::size_t size;
};

std::uint64_t next_random(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void fill_noise(const Region& region, std::uint64_t seed) {
    std::uint64_t state = seed | 1;
    auto* words = reinterpret_cast<std::uint64_t*>(region.base);
    for (std::size_t i = 0; i < region.size / 8; ++i) words[i] = next_random(state);
}

template <typename T>
void plant(const std::vector<Region>& regions, std::uint64_t& state, std::size_t count, T value, bool odd_fours) {
    for (std::size_t i = 0; i < count; ++i) {
        const Region& region = regions[next_random(state) % regions.size()];
        std::size_t offset = (next_random(state) % (region.size - 16)) & ~std::size_t{7};
        if (odd_fours && (i % 2 == 1)) offset += 4;
        std::memcpy(region.base + offset, &value, sizeof value);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "shared") != 0)) {
        std::fprintf(stderr, "usage: scan_bench_target MIB [UNTOUCHED_GIB [shared]]\n");
        return 2;
    }
    const std::size_t total = std::strtoull(argv[1], nullptr, 10) * mib;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

    // Sizes cycle through this mix; a fenced page after each keeps the mappings apart.
    const std::size_t mix[] = {64 * kib, 256 * kib, mib + 4 * kib, 3 * mib, 16 * mib, 64 * mib, 256 * mib, 8 * mib};
    std::vector<Region> regions;
    std::size_t mapped = 0;
    for (std::size_t i = 0; mapped < total; ++i) {
        const std::size_t size = std::min(mix[i % std::size(mix)], total - mapped);
        void* area = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) {
            std::perror("mmap");
            return 1;
        }
        mprotect(static_cast<std::uint8_t*>(area) + size, page, PROT_NONE);
        regions.push_back({static_cast<std::uint8_t*>(area), size});
        mapped += size;
    }

    // Every page is written, so that reading the target commits nothing new.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> fillers;
    for (unsigned t = 0; t < threads; ++t)
        fillers.emplace_back([&, t] {
            for (std::size_t r = t; r < regions.size(); r += threads) fill_noise(regions[r], 0x9E3779B97F4A7C15ull * (r + 1));
        });
    for (auto& filler : fillers) filler.join();

    std::uint64_t state = 42;
    plant<std::int32_t>(regions, state, 12'000, 1234567, false);
    plant<float>(regions, state, 5'000, 4321.5f, false);
    plant<double>(regions, state, 5'000, 98765.4321, true);
    plant<std::int64_t>(regions, state, 5'000, 0x0102030405060708, true);

    for (int i = 0; i < 4; ++i) {
        void* area = mmap(nullptr, 16 * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED) static_cast<void>(*static_cast<volatile std::uint8_t*>(area));
    }

    if (argc >= 3) {
        const std::size_t size = std::strtoull(argv[2], nullptr, 10) * 1024 * mib;
        const int sharing = argc == 4 ? MAP_SHARED : MAP_PRIVATE;
        void* area = mmap(nullptr, size, PROT_READ | PROT_WRITE, sharing | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (area == MAP_FAILED) {
            std::perror("mmap");
            return 1;
        }
        const std::int32_t value = 1234567;
        for (std::size_t i = 1; i <= 4; ++i)
            std::memcpy(static_cast<std::uint8_t*>(area) + i * (size / 5) / page * page + 64, &value, sizeof value);
    }

    std::printf("ready %d %zu\n", static_cast<int>(getpid()), mapped);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line) && line != "exit") {
    }
    return 0;
}
