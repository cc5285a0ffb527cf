/*
 * Tests the target program through TargetProcess: each test starts its own target, looks up
 * regions and slots from its start-up line, sends commands and checks the answers. Two helpers
 * read /proc/PID/maps and /proc/PID/cmdline directly, so page protections and the process name are
 * checked as the kernel reports them rather than as the target claims. Each TargetProcess kills
 * and reaps its target when the test ends.
 */
#include "memory/target_process.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace pv::memory::testing {
namespace {

// The permission letters of the /proc/PID/maps line covering `address`, or "" when unmapped.
std::string perms_at(std::uint32_t pid, std::uint64_t address) {
    // If the maps file cannot be opened, the loop never runs and the result is "", the same as for
    // an unmapped address.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream in(line);
        std::string range;
        std::string perms;
        in >> range >> perms;
        // Each maps line starts with a hex range such as "7f00-7f10", which splits at the dash
        // into start 0x7f00 and end 0x7f10.
        const auto dash = range.find('-');
        const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        // The end is exclusive, so an address equal to `end` falls to the next line.
        if (address >= start && address < end) return perms;
    }
    return "";
}

// cmdline holds the arguments separated by NUL bytes, so reading up to the first NUL yields
// argv[0] alone.
std::string cmdline_of(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

// Both the first and the last byte of every region are checked, so a region only partly covered by
// a mapping with the claimed permissions fails.
TEST(TargetProcess, RegionsHaveTheProtectionsTheyClaim) {
    TargetProcess target;
    const struct {
        const char* region;
        const char* perms;
    } cases[] = {
        {"rw", "rw-p"},       {"ro", "r--p"},    {"rx", "r-xp"},       {"shared_ro", "r--s"},
        {"split", "rw-p"},    {"edge", "rw-p"},  {"noaccess", "---p"}, {"after", "rw-p"},   {"unmapped", ""},
    };
    for (const auto& c : cases) {
        const TargetRegion r = target.region(c.region);
        EXPECT_EQ(perms_at(target.pid(), r.base), c.perms) << c.region;
        EXPECT_EQ(perms_at(target.pid(), r.end() - 1), c.perms) << c.region;
    }
    // These three checks pin the layout: "split" runs right up to the unmapped gap, and "edge",
    // "noaccess" and "after" sit back to back.
    EXPECT_EQ(target.region("split").end(), target.region("unmapped").base);
    EXPECT_EQ(target.region("edge").end(), target.region("noaccess").base);
    EXPECT_EQ(target.region("noaccess").end(), target.region("after").base);
}

TEST(TargetProcess, SlotsHoldTheirValuesAndTakeNewOnes) {
    TargetProcess target;
    const struct {
        const char* slot;
        const char* start;
        const char* set;
        const char* set_answer;
        const char* after;
    } cases[] = {
        {"int32", "786431921", "-5", "ok", "-5"},
        {"float", "3141.59277", "12.5", "ok", "12.5"},
        {"double", "2718.2818284590448", "0.25", "ok", "0.25"},
        {"int64", "1234605616436508552", "-9000000000", "ok", "-9000000000"},
        {"byte", "167", "0x10", "ok", "16"},
        {"byte", "16", "256", "error bad value", "16"},
        {"ro_int32", "195948557", "42", "ok", "42"},
        {"shared_int32", "464367618", "42", "error bad value", "464367618"},
        {"nothing", "error unknown slot", "1", "error unknown slot", "error unknown slot"},
    };
    // All cases share one target and run get, set, get in order, so the second "byte" case starts
    // from the 16 that the first one left.
    for (const auto& c : cases) {
        EXPECT_EQ(target.get(c.slot), c.start) << c.slot;
        // command() is used instead of set() because set() throws on any answer other than "ok",
        // and some cases expect an error answer.
        EXPECT_EQ(target.command(std::string("set ") + c.slot + " " + c.set), c.set_answer) << c.slot;
        EXPECT_EQ(target.get(c.slot), c.after) << c.slot;
    }
    // info() is the start-up line, so it still shows the first value after the slot was set to -5.
    EXPECT_EQ(target.info().at("values").at("int32"), 786431921);
}

TEST(TargetProcess, ReadsAndWritesBytesAsTheTargetSeesThem) {
    TargetProcess target;
    const std::uint64_t code = target.slot("code");
    EXPECT_EQ(target.read(code, 3), (std::vector<std::uint8_t>{0x48, 0x89, 0x5C}));
    // code() is spaced hex, so three bytes take eight characters: "48 89 5C".
    EXPECT_EQ(target.code().substr(0, 8), "48 89 5C");
    target.expect_ok("write " + std::to_string(code) + " 90 90");
    EXPECT_EQ(target.read(code, 3), (std::vector<std::uint8_t>{0x90, 0x90, 0x5C}));
    // After the write, the bytes have changed while the mapping is still reported as read and
    // execute only.
    EXPECT_EQ(perms_at(target.pid(), code), "r-xp");
    // A raw command is sent because read() would throw on the error answer this case expects.
    EXPECT_EQ(target.command("read " + std::to_string(target.region("unmapped").base) + " 4"),
              "error unreadable");
    EXPECT_EQ(target.command("frobnicate"), "error unknown command");
}

TEST(TargetProcess, TickKeepsChangingASlotUntilStopped) {
    TargetProcess target;
    target.set("int32", "0");
    target.expect_ok("tick int32 2");
    // Waits for the slot to move rather than for a fixed time: a busy machine may seldom run the
    // ticking thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls every 5 ms until the value passes 3 or 30 seconds go by; if time runs out, the
    // EXPECT_GT below fails.
    while (std::stoi(target.get("int32")) <= 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    target.expect_ok("tick stop");
    const std::string stopped = target.get("int32");
    EXPECT_GT(std::stoi(stopped), 3);
    // The 20 ms pause gives a ticking thread that had not stopped the time to change the value
    // again.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(target.get("int32"), stopped);
    EXPECT_EQ(target.command("tick ro_int32 2"), "error slot does not tick");
}

TEST(TargetProcess, RunsUnderTheFirstArgumentItIsGivenAndEndsOnExit) {
    TargetOptions windows_name;
    windows_name.argv0 = "C:\\Games\\bg3.exe";
    TargetProcess target(windows_name);
    EXPECT_EQ(cmdline_of(target.pid()), "C:\\Games\\bg3.exe");
    // After "exit" the target ends by itself, and finish() returns its exit status.
    EXPECT_EQ(target.finish(), 0);
    TargetOptions missing;
    missing.program = "/nonexistent/pv_test_target";
    // posix_spawn fails on the missing path, so the constructor throws before any target runs.
    EXPECT_THROW(TargetProcess{missing}, std::runtime_error);
}

} // namespace
} // namespace pv::memory::testing
