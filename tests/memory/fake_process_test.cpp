#include "memory/fake_process.hpp"

#include <gtest/gtest.h>

namespace pv::memory::testing {
namespace {

TEST(FakeProcess, ReadsStopAtTheFirstPieceThatIsNotWhole) {
    FakeProcess fake;
    fake.add_region(0x10000, 3 * read_piece_size);
    fake.make_unreadable(0x10000 + read_piece_size + 10, 1);
    auto bytes = fake.read_memory(fake.pid(), 0x10000, 100000);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), read_piece_size);
    EXPECT_FALSE(fake.read_memory(fake.pid(), 0x10000 + read_piece_size, 4096));
    EXPECT_FALSE(fake.read_memory(fake.pid(), 0x10000, 0));
}

TEST(FakeProcess, GatherReadAnswersEachRangeOnItsOwn) {
    FakeProcess fake;
    fake.add_region(0x1000, 0x1000);
    fake.poke<std::int32_t>(0x1010, 77);
    const GatherRange ranges[] = {{0x1010, 4}, {0x5000, 4}, {0x1ffe, 4}, {0x1010, 2}};
    std::vector<std::uint8_t> out(14);
    std::vector<std::uint8_t> ok(4);
    fake.read_gather(fake.pid(), ranges, out, ok);
    EXPECT_EQ(ok, (std::vector<std::uint8_t>{1, 0, 0, 1}));
    EXPECT_EQ(out[0], 77);
    EXPECT_EQ(out[12], 77);
}

TEST(FakeProcess, NoAccessRegionsAreNotListed) {
    FakeProcess fake;
    fake.add_region(0x1000, 0x1000, protection::read_write);
    fake.add_region(0x3000, 0x1000, protection::no_access);
    fake.add_region(0x5000, 0x1000, protection::execute_read);
    auto regions = fake.list_memory_regions(fake.pid());
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_TRUE(regions[0].is_writable);
    EXPECT_TRUE(regions[1].is_executable);
    EXPECT_FALSE(regions[1].is_writable);
    EXPECT_TRUE(fake.list_memory_regions(fake.pid() + 1).empty());
}

} // namespace
} // namespace pv::memory::testing
