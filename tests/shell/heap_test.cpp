#include "shell/heap.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace pv::shell {
namespace {

#if defined(__SANITIZE_ADDRESS__)
TEST(GiveBackMemory, KeepsFreedHeapAfterASmallMessageAndHandsItBackAfterALargeOne) {
    GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
}
#else
// Resident memory of this process in bytes.
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0;
    std::size_t resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// What a large next scan leaves behind: many small blocks, each page touched, all freed, at the
// top of the heap.
void free_small_blocks(std::size_t bytes) {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(bytes / 1024);
    for (std::size_t i = 0; i < bytes / 1024; ++i) {
        blocks.emplace_back(new char[1000]);
        for (std::size_t at = 0; at < 1000; at += 256) blocks.back()[at] = 1;
    }
}

TEST(GiveBackMemory, KeepsFreedHeapAfterASmallMessageAndHandsItBackAfterALargeOne) {
    // Less than the 16 MiB of free heap that is kept: the C library's own policy would hand it
    // back as soon as it is freed.
    constexpr std::size_t freed = std::size_t{12} << 20;
    keep_freed_message_memory();
    const std::size_t start = resident_bytes();
    free_small_blocks(freed);
    const std::size_t before = resident_bytes();
    EXPECT_GT(before, start + freed / 2);
    EXPECT_FALSE(give_back_memory_after(large_message_bytes - 1));
    EXPECT_GT(resident_bytes(), before - freed / 4);
    EXPECT_TRUE(give_back_memory_after(large_message_bytes));
    EXPECT_LT(resident_bytes(), before - freed / 2);
}

TEST(GiveBackMemory, AThreadsFreedHeapGoesBackWhenItIsFreed) {
    // What a large next scan leaves with each of the scan's workers: small blocks, all freed.
    constexpr std::size_t freed = std::size_t{48} << 20;
    keep_freed_message_memory();
    const std::size_t before = resident_bytes();
    std::thread([] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (std::size_t i = 0; i < freed / 1024; ++i) {
            blocks.emplace_back(new char[1000]);
            for (std::size_t at = 0; at < 1000; at += 256) blocks.back()[at] = 1;
        }
    }).join();
    EXPECT_LT(resident_bytes(), before + freed / 4);
}
#endif

} // namespace
} // namespace pv::shell
