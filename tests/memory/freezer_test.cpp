#include "memory/fake_process.hpp"
#include "memory/forwarding_access.hpp"
#include "memory/freezer.hpp"
#include "memory/frozen_table.hpp"
#include "memory/platform/procfs.hpp"
#include "memory/target_process.hpp"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    FrozenTable table;
    EXPECT_TRUE(table.list().empty());
    table.freeze_int32(fake, "hp", fake.pid(), address, 999);
    EXPECT_EQ(read_int(), 999);
    for (std::int32_t change : {1, 2, 3}) {
        fake.poke<std::int32_t>(address, change);
        EXPECT_TRUE(eventually([&] { return read_int() == 999; })) << change;
    }
}

TEST_F(FrozenTableTest, OneEntryPerIdAndUnfreezeRestoresNothing) {
    FrozenTable table;
    table.freeze_int32(fake, "hp", fake.pid(), address, 5);
    table.freeze_float(fake, "hp", fake.pid(), address + 8, 1.5f);
    table.freeze_int32(fake, "ammo", fake.pid() + 1, address + 16, -5);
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
    FrozenTable table;
    fake.set_writes_fail(true);
    table.freeze_int32(fake, "hp", fake.pid(), address, 42);
    // An entry for a pid that no process has (another pid here) stays listed.
    table.freeze_int32(fake, "gone", fake.pid() + 7, address, 1);
    EXPECT_EQ(table.list().size(), 2u);
    EXPECT_EQ(read_int(), 0);
    fake.set_writes_fail(false);
    EXPECT_TRUE(eventually([&] { return read_int() == 42; }));
    fake.poke<std::int32_t>(address, 0);
    EXPECT_TRUE(eventually([&] { return read_int() == 42; }));
    EXPECT_EQ(table.list().size(), 2u);
}

// How the pid of an entry comes to name a process other than the one it was frozen for.
struct Replacement {
    const char* name;
    std::function<void(FakeProcess&)> before_freeze;
    std::function<void(FakeProcess&)> after_freeze;
};

void PrintTo(const Replacement& r, std::ostream* os) { *os << r.name; }

class FrozenTableReplacedProcess : public ::testing::TestWithParam<Replacement> {};

TEST_P(FrozenTableReplacedProcess, StopsWritingAndStaysListed) {
    constexpr std::uint64_t at = 0x2000;
    FakeProcess fake;
    fake.add_region(0x1000, 0x4000);
    const auto table = FrozenTable::without_writer();
    GetParam().before_freeze(fake);
    table->freeze_int32(fake, "hp", fake.pid(), at, 424242);
    GetParam().after_freeze(fake);
    // The new process at the pid has a value of its own there.
    fake.poke<std::int32_t>(at, 7);
    table->freeze_int32(fake, "mp", fake.pid(), at + 4, 99);
    for (int pass = 0; pass < 3; ++pass) table->write_pass();
    EXPECT_EQ(fake.peek(at, 4), int32_bytes(7));
    EXPECT_EQ(fake.peek(at + 4, 4), int32_bytes(99)) << "an entry made for the new process is written";
    const auto listed = table->list();
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto& e) { return e.id == "hp"; }));
    EXPECT_TRUE(table->unfreeze("hp"));
}

INSTANTIATE_TEST_SUITE_P(
    FrozenTable, FrozenTableReplacedProcess,
    ::testing::Values(Replacement{"started_again_after_the_freeze", [](FakeProcess&) {},
                                  [](FakeProcess& f) { f.start_again(); }},
                      Replacement{"started_after_a_freeze_of_no_process", [](FakeProcess& f) { f.set_exited(true); },
                                  [](FakeProcess& f) {
                                      f.set_exited(false);
                                      f.start_again();
                                  }}),
    [](const auto& test) { return std::string(test.param.name); });

// How the memory at an entry's address comes to be another mapping than the one it was frozen
// in (the fake's region at 0x1000); each leaves a region there for the entry to be written into.
struct MappingChange {
    const char* name;
    std::function<void(FakeProcess&)> before_freeze;
    std::function<void(FakeProcess&, FrozenTable&)> after_freeze;
};

void PrintTo(const MappingChange& c, std::ostream* os) { *os << c.name; }

class FrozenTableMovedMapping : public ::testing::TestWithParam<MappingChange> {};

TEST_P(FrozenTableMovedMapping, StopsWritingAndStaysListed) {
    constexpr std::uint64_t at = 0x2000;
    constexpr std::uint64_t elsewhere = 0x9000;
    FakeProcess fake;
    fake.add_region(0x1000, 0x4000);
    fake.add_region(0x8000, 0x2000);
    const auto table = FrozenTable::without_writer();
    GetParam().before_freeze(fake);
    table->freeze_int32(fake, "hp", fake.pid(), at, 424242);
    table->freeze_int32(fake, "mp", fake.pid(), elsewhere, 99);
    table->write_pass();
    GetParam().after_freeze(fake, *table);
    fake.poke<std::int32_t>(at, 7);
    fake.poke<std::int32_t>(elsewhere, 7);
    for (int pass = 0; pass < 3; ++pass) table->write_pass();
    EXPECT_EQ(fake.peek(at, 4), int32_bytes(7));
    EXPECT_EQ(fake.peek(elsewhere, 4), int32_bytes(99)) << "an entry in another mapping is written";
    EXPECT_EQ(table->list().size(), 2u);
    EXPECT_TRUE(table->unfreeze("hp"));
}

INSTANTIATE_TEST_SUITE_P(
    FrozenTable, FrozenTableMovedMapping,
    ::testing::Values(MappingChange{"mapped_anew", [](FakeProcess&) {},
                                    [](FakeProcess& f, FrozenTable&) { f.map_anew(0x1000); }},
                      MappingChange{"unmapped_then_mapped_anew", [](FakeProcess&) {},
                                    [](FakeProcess& f, FrozenTable& table) {
                                        f.unmap(0x1000);
                                        table.write_pass();
                                        f.add_region(0x1000, 0x4000);
                                    }},
                      MappingChange{"frozen_where_nothing_was_mapped", [](FakeProcess& f) { f.unmap(0x1000); },
                                    [](FakeProcess& f, FrozenTable&) { f.add_region(0x1000, 0x4000); }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FrozenTableTest, AnEntryKeepsBeingWrittenWhileItsProcessIsTheSame) {
    const auto table = FrozenTable::without_writer();
    table->freeze_int32(fake, "hp", fake.pid(), address, 424242);
    for (const std::int32_t change : {1, 2, 3}) {
        fake.poke<std::int32_t>(address, change);
        table->write_pass();
        EXPECT_EQ(read_int(), 424242) << change;
    }
}

// What one pass asks of each process: its identity once and its mappings once, for all of its
// entries; nothing at all for entries whose process was replaced or never existed.
TEST(FrozenTablePasses, CheckEachProcessOnceAndNothingForGoneOnes) {
    FakeProcess game(100);
    FakeProcess other(200);
    game.add_region(0x10000, 0x10000);
    other.add_region(0x10000, 0x1000);
    const auto table = FrozenTable::without_writer();
    for (std::uint64_t k = 0; k < 1000; ++k)
        table->freeze_int32(game, "game-" + std::to_string(k), game.pid(), 0x10000 + 16 * k, 1);
    for (std::uint64_t k = 0; k < 10; ++k)
        table->freeze_int32(other, "other-" + std::to_string(k), other.pid(), 0x10000 + 16 * k, 2);
    for (std::uint64_t k = 0; k < 5; ++k)
        table->freeze_int32(game, "nobody-" + std::to_string(k), 999, 0x10000, 3);

    struct Counts {
        std::size_t game_identity, game_mappings, game_writes, other_identity, other_mappings;
    };
    const auto counts = [&] {
        return Counts{game.identity_query_count(), game.mapping_check_count(), game.write_count(),
                      other.identity_query_count(), other.mapping_check_count()};
    };
    const auto pass = [&] {
        const Counts before = counts();
        table->write_pass();
        const Counts after = counts();
        return Counts{after.game_identity - before.game_identity, after.game_mappings - before.game_mappings,
                      after.game_writes - before.game_writes, after.other_identity - before.other_identity,
                      after.other_mappings - before.other_mappings};
    };

    Counts one = pass();
    EXPECT_EQ(one.game_identity, 1u);
    EXPECT_EQ(one.game_mappings, 1u);
    EXPECT_EQ(one.game_writes, 1000u);
    EXPECT_EQ(one.other_identity, 1u);
    EXPECT_EQ(one.other_mappings, 1u);

    game.start_again();
    one = pass();
    EXPECT_EQ(one.game_identity, 1u) << "the pass that finds the game replaced";
    EXPECT_EQ(one.game_mappings, 0u);
    for (int later = 0; later < 2; ++later) {
        one = pass();
        EXPECT_EQ(one.game_identity + one.game_mappings + one.game_writes, 0u) << "a later pass";
        EXPECT_EQ(one.other_mappings, 1u);
    }
    EXPECT_EQ(table->list().size(), 1015u);
}

// Lets the test hold the writer inside its write of the fake's entries.
class HeldAccess final : public testing::ForwardingAccess {
public:
    explicit HeldAccess(FakeProcess& fake) : ForwardingAccess(fake) {}

    // The next batched write waits inside until release().
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    bool wait_until_inside() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return inside_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                      std::span<std::uint8_t> ok) const override {
        {
            std::unique_lock lock(mutex_);
            inside_ = held_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
            inside_ = false;
        }
        ForwardingAccess::write_ranges(pid, ranges, ok);
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool held_ = false;
    mutable bool inside_ = false;
};

TEST_F(FrozenTableTest, CommandsDoNotWaitForAWriteInFlightButAnUnfreezeEndsIt) {
    HeldAccess access(fake);
    FrozenTable table;
    table.freeze_int32(access, "hp", fake.pid(), address, 1);
    table.freeze_int32(access, "mp", fake.pid(), address + 4, 2);
    access.hold();
    ASSERT_TRUE(access.wait_until_inside());

    // The writer is inside its write: a list and a freeze of a new id answer all the same.
    auto others = std::async(std::launch::async, [&] {
        table.freeze_int32(access, "ammo", fake.pid(), address + 8, 3);
        return table.list().size();
    });
    const bool answered = others.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered);
    // An unfreeze returns only after that write, and the entry is never written again. While the
    // write is held the unfreeze cannot have returned; one that did not wait would have returned
    // well within the half second given here.
    auto unfrozen = std::async(std::launch::async, [&] { return table.unfreeze("hp"); });
    EXPECT_EQ(unfrozen.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    access.release();
    EXPECT_EQ(others.get(), 3u);
    EXPECT_TRUE(unfrozen.get());
    fake.poke<std::int32_t>(address, 50);
    fake.poke<std::int32_t>(address + 4, 50);
    EXPECT_TRUE(eventually([&] { return read_int(address + 4) == 2; }));
    const std::size_t queries = fake.identity_query_count();
    EXPECT_TRUE(eventually([&] { return fake.identity_query_count() >= queries + 2; }));
    EXPECT_EQ(read_int(), 50);
}

// Throws from a write once armed, as a failing holder of the table's lock would.
class ThrowingAccess final : public testing::ForwardingAccess {
public:
    explicit ThrowingAccess(FakeProcess& fake) : ForwardingAccess(fake) {}
    std::atomic<bool> armed{false};
    bool write_memory(std::uint32_t pid, std::uint64_t at, std::span<const std::uint8_t> bytes) const override {
        if (armed) throw std::runtime_error("write failed");
        return ForwardingAccess::write_memory(pid, at, bytes);
    }
    void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                      std::span<std::uint8_t> ok) const override {
        if (armed) throw std::runtime_error("write failed");
        ForwardingAccess::write_ranges(pid, ranges, ok);
    }
};

void expect_broken(FrozenTable& table, const ProcessAccess& access, FakeProcess& fake) {
    const std::size_t writes = fake.write_count();
    table.freeze_int32(access, "new", fake.pid(), 0x3000, 7);
    EXPECT_TRUE(table.list().empty());
    EXPECT_FALSE(table.unfreeze("hp"));
    EXPECT_FALSE(table.unfreeze("new"));
    EXPECT_EQ(fake.write_count(), writes);
}

TEST_F(FrozenTableTest, AFailingFreezeBreaksTheTableForGood) {
    ThrowingAccess access(fake);
    FrozenTable table;
    table.freeze_int32(access, "hp", fake.pid(), address, 1);
    access.armed = true;
    table.freeze_int32(access, "mp", fake.pid(), address, 2);
    access.armed = false;
    expect_broken(table, access, fake);
}

TEST_F(FrozenTableTest, AFailingPassBreaksTheTableAndTheWriterLivesOn) {
    ThrowingAccess access(fake);
    FrozenTable table;
    table.freeze_int32(access, "hp", fake.pid(), address, 1);
    access.armed = true;
    ASSERT_TRUE(eventually([&] { return table.list().empty(); }));
    access.armed = false;
    fake.poke<std::int32_t>(address, 5);
    expect_broken(table, access, fake);
    EXPECT_EQ(read_int(), 5);
}

// A fake for the process-wide table: never destroyed, since the table's writer may use it
// until the test's process ends.
FakeProcess& lasting_fake() {
    static FakeProcess* const fake = [] {
        auto* made = new FakeProcess;
        made->add_region(0x1000, 0x2000);
        return made;
    }();
    return *fake;
}

// Each test runs in its own process, so this is the process-wide table's first use.
TEST(ProcessFreezer, ConcurrentFirstUsesShareOneTable) {
    FakeProcess& fake = lasting_fake();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &fake] {
            freeze_value_int32(fake, "cheat-" + std::to_string(i), fake.pid(), 0x1000 + 4 * static_cast<unsigned>(i), i);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(list_frozen().size(), 8u);
    freeze_value_float(fake, "cheat-0", fake.pid(), 0x2000, 0.375f);
    const auto entries = list_frozen();
    const auto it = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id == "cheat-0"; });
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->value_repr, "0.38");
    EXPECT_EQ(it->address, 0x2000u);
    EXPECT_TRUE(unfreeze_value("cheat-3"));
    EXPECT_FALSE(unfreeze_value("cheat-3"));
    EXPECT_EQ(list_frozen().size(), 7u);
}

TEST(ProcessFreezer, WritesThroughTheAccessItIsGiven) {
    FakeProcess& fake = lasting_fake();
    freeze_value_int32(fake, "hp", fake.pid(), 0x1100, 31337);
    EXPECT_EQ(fake.peek(0x1100, 4), int32_bytes(31337));
    fake.poke<std::int32_t>(0x1100, 1);
    EXPECT_TRUE(eventually([&] { return fake.peek(0x1100, 4) == int32_bytes(31337); }));
    EXPECT_TRUE(unfreeze_value("hp"));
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
    freeze_value_int32(system_process_access(), "hp", target.pid(), target.slot("int32"), 4242);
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
    freeze_value_int32(system_process_access(), "gone", gone.pid(), gone.slot("int32"), 1);
    freeze_value_float(system_process_access(), "alive", alive.pid(), alive.slot("float"), 2.5f);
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

// A target with the page "fixed", which every image of the program maps at the same address.
testing::TargetOptions fixed_page_target() {
    testing::TargetOptions options;
    options.args = {"--fixed-page"};
    return options;
}

TEST(FreezerInTarget, AnEntryIsNeverWrittenIntoTheProgramItsTargetRunsNext) {
    const ProcessAccess& access = system_process_access();
    const auto table = FrozenTable::without_writer();
    testing::TargetProcess target(fixed_page_target());
    const std::uint64_t slot = target.slot("fixed_int32");
    table->freeze_int32(access, "hp", target.pid(), slot, 424242);
    target.set("fixed_int32", "1");
    table->write_pass();
    ASSERT_EQ(target.get("fixed_int32"), "424242");

    target.exec();
    ASSERT_EQ(target.slot("fixed_int32"), slot) << "the new image maps the value's page at the same place";
    ASSERT_EQ(target.get("fixed_int32"), "333");
    table->freeze_int32(access, "mp", target.pid(), target.slot("int32"), 5);
    target.set("int32", "6");
    table->write_pass();
    table->write_pass();
    EXPECT_EQ(target.get("fixed_int32"), "333");
    EXPECT_EQ(target.get("int32"), "5") << "an entry made for the new image is written";
    EXPECT_EQ(table->list().size(), 2u);
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The size of the mapping that holds `address` in /proc/PID/maps; 0 when none does.
std::uint64_t mapping_size_at(std::uint32_t pid, std::uint64_t address) {
    for (const auto& line : procfs::parse_maps(file_text("/proc/" + std::to_string(pid) + "/maps")))
        if (line.start <= address && address < line.end) return line.end - line.start;
    return 0;
}

TEST(FreezerInTarget, AFileMappedSharedOverTheValueIsNeverWritten) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pv-freezer-" + std::to_string(getpid()) + ".bin");
    std::string bytes(4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    std::ofstream(file, std::ios::binary) << bytes;
    std::int32_t at_64 = 0;
    std::memcpy(&at_64, bytes.data() + 64, 4);

    const ProcessAccess& access = system_process_access();
    const auto table = FrozenTable::without_writer();
    testing::TargetProcess target(fixed_page_target());
    const std::uint64_t slot = target.slot("fixed_int32");
    ASSERT_EQ(slot % 4096, 64u);
    table->freeze_int32(access, "hp", target.pid(), slot, 424242);
    // The value's mapping grows around it: it is still the one the value was frozen in.
    target.expect_ok("grow fixed");
    EXPECT_EQ(mapping_size_at(target.pid(), slot), 2 * target.region("fixed").size);
    target.set("fixed_int32", "1");
    table->write_pass();
    ASSERT_EQ(target.get("fixed_int32"), "424242");

    target.expect_ok("remap fixed file " + file.string());
    table->write_pass();
    table->write_pass();
    EXPECT_EQ(target.get("fixed_int32"), std::to_string(at_64));
    target.finish();
    EXPECT_TRUE(file_text(file) == bytes) << "the file on disk changed";
    EXPECT_EQ(table->list().size(), 1u);
    std::filesystem::remove(file);
}

TEST(FreezerInTarget, NewMappingsAtTheValuesAddressAreNeverWritten) {
    const ProcessAccess& access = system_process_access();
    const auto table = FrozenTable::without_writer();
    testing::TargetProcess target(fixed_page_target());
    // The value lives in shared memory of its own, so that only which memory it is tells the
    // new mappings (shared memory too) apart.
    target.expect_ok("remap fixed shared");
    table->freeze_int32(access, "hp", target.pid(), target.slot("fixed_int32"), 424242);
    target.set("fixed_int32", "1");
    table->write_pass();
    ASSERT_EQ(target.get("fixed_int32"), "424242");

    target.expect_ok("churn fixed");
    for (int pass = 0; pass < 50; ++pass) table->write_pass();
    const std::string churned = target.command("churn stop");
    EXPECT_EQ(churned.substr(0, churned.find(' ')), "0") << "changed and made: " << churned;
    EXPECT_EQ(table->list().size(), 1u);
}

// Starts the target without address randomisation, so that every run maps the same addresses.
std::unique_ptr<testing::TargetProcess> start_fixed_target() {
    testing::TargetOptions options;
    options.program = "/usr/bin/setarch";
    options.args = {"-R", PV_TEST_TARGET_PATH};
    return std::make_unique<testing::TargetProcess>(options);
}

// The kernel's clock of process start times, in its ticks.
std::uint64_t boot_ticks() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto hz = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
    return static_cast<std::uint64_t>(now.tv_sec) * hz + static_cast<std::uint64_t>(now.tv_nsec) * hz / 1000000000u;
}

// A fixed target with pid `pid`, the kernel told to hand out that pid next; none when other
// processes keep taking it first.
std::unique_ptr<testing::TargetProcess> start_fixed_target_at(std::uint32_t pid) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ofstream last("/proc/sys/kernel/ns_last_pid");
        last << pid - 1;
        last.close();
        if (!last) return nullptr;
        auto target = start_fixed_target();
        if (target->pid() == pid) return target;
    }
    return nullptr;
}

TEST(FreezerInTarget, AnEntryNeverWritesIntoANewProcessWithTheSamePid) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to choose the pid of the next process";
    if (::access("/usr/bin/setarch", X_OK) != 0)
        GTEST_SKIP() << "needs setarch to start a process without address randomisation";
    const ProcessAccess& access = system_process_access();
    const auto table = FrozenTable::without_writer();
    auto first = start_fixed_target();
    const std::uint32_t pid = first->pid();
    const std::uint64_t slot = first->slot("int32");
    table->freeze_int32(access, "hp", pid, slot, 424242);
    first->set("int32", "1");
    table->write_pass();
    ASSERT_EQ(first->get("int32"), "424242");
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string stat_line;
    std::getline(stat, stat_line);
    const auto first_start = procfs::stat_start_time(stat_line);
    ASSERT_TRUE(first_start);
    first->finish();
    first.reset();
    // Start times count in ticks: the next process must start in a later one.
    ASSERT_TRUE(eventually([&] { return boot_ticks() > *first_start + 1; }));

    const auto second = start_fixed_target_at(pid);
    if (!second) GTEST_SKIP() << "could not start a process with pid " << pid;
    ASSERT_EQ(second->slot("int32"), slot) << "the two runs map different addresses";
    table->freeze_float(access, "speed", pid, second->slot("float"), 2.5f);
    second->set("float", "7");
    table->write_pass();
    table->write_pass();
    EXPECT_EQ(second->get("int32"), "786431921");
    EXPECT_EQ(second->get("float"), "2.5") << "an entry made for the new process is written";
    EXPECT_EQ(table->list().size(), 2u);
}

} // namespace
} // namespace pv::memory
