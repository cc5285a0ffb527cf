#include "memory/fake_process.hpp"
#include "memory/freezer.hpp"
#include "memory/frozen_table.hpp"
#include "memory/target_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace pv::memory {
namespace {

using testing::FakeProcess;
using Bytes4 = std::vector<std::uint8_t>;

// Polls `done` until it holds or a generous deadline passes.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(FrozenValueText, MatchesTheDisplayedForms) {
    const std::tuple<std::int32_t, Bytes4, const char*> ints[] = {
        {100, {0x64, 0, 0, 0}, "100"},
        {-5, {0xFB, 0xFF, 0xFF, 0xFF}, "-5"},
        {std::numeric_limits<std::int32_t>::min(), {0, 0, 0, 0x80}, "-2147483648"},
    };
    for (const auto& [value, bytes, text] : ints) {
        EXPECT_EQ(int32_bytes(value), bytes) << text;
        EXPECT_EQ(int32_repr(value), text);
    }
    const float inf = std::numeric_limits<float>::infinity();
    const std::tuple<float, Bytes4, const char*> floats[] = {
        {100.0f, {0, 0, 0xC8, 0x42}, "100.00"},
        {1.5f, {0, 0, 0xC0, 0x3F}, "1.50"},
        {0.1f, {0xCD, 0xCC, 0xCC, 0x3D}, "0.10"},
        {0.125f, {0, 0, 0, 0x3E}, "0.12"},
        {0.375f, {0, 0, 0xC0, 0x3E}, "0.38"},
        {-0.0f, {0, 0, 0, 0x80}, "-0.00"},
        {-2.675f, {0x33, 0x33, 0x2B, 0xC0}, "-2.67"}, // just below the tie in binary
        {1e20f, {0xEC, 0x78, 0xAD, 0x60}, "100000002004087734272.00"},
        {inf, {0, 0, 0x80, 0x7F}, "inf"},
        {-inf, {0, 0, 0x80, 0xFF}, "-inf"},
    };
    for (const auto& [value, bytes, text] : floats) {
        EXPECT_EQ(float_bytes(value), bytes) << text;
        EXPECT_EQ(float_repr(value), text);
    }
}

class FrozenTableTest : public ::testing::Test {
protected:
    static constexpr std::uint64_t address = 0x2000;
    void SetUp() override { fake.add_region(0x1000, 0x4000); }
    std::int32_t read_int(std::uint64_t at = address) {
        std::int32_t value = 0;
        const auto bytes = fake.peek(at, 4);
        std::memcpy(&value, bytes.data(), 4);
        return value;
    }
    FakeProcess fake;
};

TEST_F(FrozenTableTest, FreezeWritesAtOnceAndKeepsWriting) {
    FrozenTable table(fake);
    EXPECT_TRUE(table.list().empty());
    table.freeze_int32("hp", fake.pid(), address, 999);
    EXPECT_EQ(read_int(), 999);
    for (std::int32_t change : {1, 2, 3}) {
        fake.poke<std::int32_t>(address, change);
        EXPECT_TRUE(eventually([&] { return read_int() == 999; })) << change;
    }
}

TEST_F(FrozenTableTest, OneEntryPerIdAndUnfreezeRestoresNothing) {
    FrozenTable table(fake);
    table.freeze_int32("hp", fake.pid(), address, 5);
    table.freeze_float("hp", fake.pid(), address + 8, 1.5f);
    table.freeze_int32("ammo", fake.pid() + 1, address + 16, -5);
    auto entries = table.list();
    ASSERT_EQ(entries.size(), 2u);
    if (entries[0].id != "hp") std::swap(entries[0], entries[1]);
    EXPECT_EQ(entries[0].pid, fake.pid());
    EXPECT_EQ(entries[0].address, address + 8);
    EXPECT_EQ(entries[0].bytes, (Bytes4{0, 0, 0xC0, 0x3F}));
    EXPECT_EQ(entries[0].value_repr, "1.50");
    EXPECT_EQ(entries[1].id, "ammo");
    EXPECT_EQ(entries[1].value_repr, "-5");

    EXPECT_TRUE(table.unfreeze("hp"));
    EXPECT_FALSE(table.unfreeze("hp"));
    EXPECT_FALSE(table.unfreeze("never"));
    ASSERT_EQ(table.list().size(), 1u);
    EXPECT_EQ(table.list()[0].id, "ammo");
    EXPECT_EQ(read_int(address + 8), std::bit_cast<std::int32_t>(1.5f));
}

TEST_F(FrozenTableTest, FailedWritesKeepTheEntryAndAreRetried) {
    FrozenTable table(fake);
    fake.set_writes_fail(true);
    table.freeze_int32("hp", fake.pid(), address, 42);
    // A process that is gone (another pid here) stays listed and is retried on every pass.
    table.freeze_int32("gone", fake.pid() + 7, address, 1);
    EXPECT_EQ(table.list().size(), 2u);
    EXPECT_EQ(read_int(), 0);
    fake.set_writes_fail(false);
    EXPECT_TRUE(eventually([&] { return read_int() == 42; }));
    fake.poke<std::int32_t>(address, 0);
    EXPECT_TRUE(eventually([&] { return read_int() == 42; }));
    EXPECT_EQ(table.list().size(), 2u);
}

// Throws from a write once armed, as a failing holder of the table's lock would.
class ThrowingAccess final : public ProcessAccess {
public:
    explicit ThrowingAccess(FakeProcess& fake) : fake_(fake) {}
    std::atomic<bool> armed{false};
    std::vector<records::ProcessInfo> list_processes() const override { return {}; }
    std::vector<records::ModuleInfo> get_modules(std::uint32_t) const override { return {}; }
    std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const override {
        return fake_.list_memory_regions(pid);
    }
    std::size_t read_into(std::uint32_t pid, std::uint64_t at, std::span<std::uint8_t> out) const override {
        return fake_.read_into(pid, at, out);
    }
    void read_gather(std::uint32_t pid, std::span<const GatherRange> r, std::span<std::uint8_t> out,
                     std::span<std::uint8_t> ok) const override {
        fake_.read_gather(pid, r, out, ok);
    }
    bool write_memory(std::uint32_t pid, std::uint64_t at, std::span<const std::uint8_t> bytes) const override {
        if (armed) throw std::runtime_error("write failed");
        return fake_.write_memory(pid, at, bytes);
    }
    bool enable_debug_privilege() const override { return false; }

private:
    FakeProcess& fake_;
};

void expect_broken(FrozenTable& table, FakeProcess& fake) {
    const std::size_t writes = fake.write_count();
    table.freeze_int32("new", fake.pid(), 0x3000, 7);
    EXPECT_TRUE(table.list().empty());
    EXPECT_FALSE(table.unfreeze("hp"));
    EXPECT_FALSE(table.unfreeze("new"));
    EXPECT_EQ(fake.write_count(), writes);
}

TEST_F(FrozenTableTest, AFailingFreezeBreaksTheTableForGood) {
    ThrowingAccess access(fake);
    FrozenTable table(access);
    table.freeze_int32("hp", fake.pid(), address, 1);
    access.armed = true;
    table.freeze_int32("mp", fake.pid(), address, 2);
    access.armed = false;
    expect_broken(table, fake);
}

TEST_F(FrozenTableTest, AFailingPassBreaksTheTableAndTheWriterLivesOn) {
    ThrowingAccess access(fake);
    FrozenTable table(access);
    table.freeze_int32("hp", fake.pid(), address, 1);
    access.armed = true;
    ASSERT_TRUE(eventually([&] { return table.list().empty(); }));
    access.armed = false;
    fake.poke<std::int32_t>(address, 5);
    expect_broken(table, fake);
    EXPECT_EQ(read_int(), 5);
}

// Each test runs in its own process, so this is the process-wide table's first use.
TEST(ProcessFreezer, ConcurrentFirstUsesShareOneTable) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] {
            // No process has this pid: the first write fails and the entry is kept all the same.
            freeze_value_int32("cheat-" + std::to_string(i), 0x7FFFFFF0u, 0x1000, i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(list_frozen().size(), 8u);
    freeze_value_float("cheat-0", 0x7FFFFFF0u, 0x2000, 0.375f);
    const auto entries = list_frozen();
    const auto it = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id == "cheat-0"; });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->value_repr, "0.38");
    EXPECT_EQ(it->address, 0x2000u);
    EXPECT_TRUE(unfreeze_value("cheat-3"));
    EXPECT_FALSE(unfreeze_value("cheat-3"));
    EXPECT_EQ(list_frozen().size(), 7u);
}

// The threads of this process.
std::size_t thread_count() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                  std::filesystem::directory_iterator{}));
}

struct FirstUse {
    const char* name;
    std::function<void()> use;
};

void PrintTo(const FirstUse& c, std::ostream* os) { *os << c.name; }

class ProcessFreezerFirstUse : public ::testing::TestWithParam<FirstUse> {};

// Each case runs in its own process: a list or an unfreeze is the table's first use too, and
// starts the writer.
TEST_P(ProcessFreezerFirstUse, StartsTheWriter) {
    const std::size_t before = thread_count();
    GetParam().use();
    EXPECT_EQ(thread_count(), before + 1);
    EXPECT_TRUE(list_frozen().empty());
    EXPECT_EQ(thread_count(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(ProcessFreezer, ProcessFreezerFirstUse,
                         ::testing::Values(FirstUse{"list", [] { EXPECT_TRUE(list_frozen().empty()); }},
                                           FirstUse{"unfreeze", [] { EXPECT_FALSE(unfreeze_value("none")); }}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FreezerInTarget, HoldsAValueTheTargetKeepsChanging) {
    testing::TargetProcess target;
    target.expect_ok("tick int32 20");
    freeze_value_int32("hp", target.pid(), target.slot("int32"), 4242);
    // The target adds one every 20 ms; the writer puts 4242 back after each of its passes.
    for (int change = 0; change < 3; ++change) {
        EXPECT_TRUE(eventually([&] { return target.get("int32") != "4242"; }));
        EXPECT_TRUE(eventually([&] { return target.get("int32") == "4242"; }));
    }
    EXPECT_TRUE(unfreeze_value("hp"));
}

TEST(FreezerInTarget, AnEntryForAnExitedTargetStaysListed) {
    testing::TargetProcess gone;
    testing::TargetProcess alive;
    freeze_value_int32("gone", gone.pid(), gone.slot("int32"), 1);
    freeze_value_float("alive", alive.pid(), alive.slot("float"), 2.5f);
    gone.finish();
    // Passes run on: the live target's value is put back after each change.
    for (const char* change : {"7", "8"}) {
        alive.set("float", change);
        EXPECT_TRUE(eventually([&] { return alive.get("float") == "2.5"; }));
    }
    const auto entries = list_frozen();
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.id == "gone"; }));
    EXPECT_TRUE(unfreeze_value("gone"));
    ASSERT_EQ(list_frozen().size(), 1u);
    EXPECT_EQ(list_frozen()[0].id, "alive");
}

} // namespace
} // namespace pv::memory
