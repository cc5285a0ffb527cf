/*
 * Runs the Windows process access against a live child, pv_win_test_target, which prints its
 * layout as one JSON line and then answers peek and protect commands over pipes on its standard
 * input and output. Each test starts its own WinTarget, calls the object from
 * system_process_access with the child's pid, and checks the answers against the child's own view
 * of its memory, so a read or write is judged by bytes the target reads back. Writes run once per
 * way through a value-parameterized suite named by WayName, and a pid no process has checks each
 * call's failure path.
 */
#include "memory/platform/named_way.hpp"
#include "memory/process.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pv::memory::testing {
namespace {

// Every test goes through this accessor, so all of them exercise the object system_process_access
// returns.
const ProcessAccess& access() { return system_process_access(); }

// No process has this id: ids are multiples of four and handed out from the bottom.
constexpr std::uint32_t no_such_pid = 0x7FFFFFF0;

// A byte range [base, end) in the target, where end is one past the last byte.
struct Range {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint64_t end() const { return base + size; }
};

std::wstring widen(const std::string& text) {
    // A length of -1 makes the count include the terminating NUL, which the string is sized for
    // and pop_back then drops; an empty text gives length 1 and an empty result.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    wide.pop_back();
    return wide;
}

// Turns pairs of hex digits into bytes; a last odd digit is ignored, and a pair that is not hex
// makes stoul throw.
std::vector<std::uint8_t> from_hex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// pv_win_test_target started as a child with its standard streams on pipes, ended when this
// goes out of scope. See tests/memory/target/win_test_target.cpp for its layout and commands.
class WinTarget {
public:
    WinTarget() {
        // Both pipes are made inheritable so the child can take its ends; the parent's ends are
        // then marked non-inheritable, so the child holds no copy of the write end of its own
        // input or the read end of its output.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE child_in = nullptr;
        HANDLE child_out = nullptr;
        if (!::CreatePipe(&child_in, &to_child_, &inherit, 0) || !::CreatePipe(&from_child_, &child_out, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        ::SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_in;
        startup.hStdOutput = child_out;
        // Standard error is shared with the test process, so the target's diagnostics show in the
        // test output.
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        const std::wstring path = widen(PV_WIN_TEST_TARGET_PATH);
        // The path is repeated in quotes as argument zero because it may hold spaces;
        // CreateProcessW takes the command line as a mutable buffer, hence data() on a non-const
        // string.
        std::wstring command_line = L"\"" + path + L"\"";
        const BOOL started = ::CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                              nullptr, &startup, &child_);
        ::CloseHandle(child_in);
        ::CloseHandle(child_out);
        // The child's pipe ends are closed before this check, so once the child exits no handle
        // keeps its output open and read_line sees the end instead of blocking.
        if (!started) throw std::runtime_error("cannot start " + std::string(PV_WIN_TEST_TARGET_PATH));
        // The first line the target writes is its layout as JSON; every accessor below reads it,
        // and at() throws on a missing key.
        info_ = nlohmann::json::parse(read_line());
    }

    WinTarget(const WinTarget&) = delete;
    WinTarget& operator=(const WinTarget&) = delete;

    // Asks the target to exit, waits up to five seconds and terminates it if it is still running,
    // then closes the handles; the pipes close last so the exit command can still be sent.
    ~WinTarget() {
        send("exit");
        if (::WaitForSingleObject(child_.hProcess, 5000) != WAIT_OBJECT_0) ::TerminateProcess(child_.hProcess, 1);
        ::CloseHandle(child_.hThread);
        ::CloseHandle(child_.hProcess);
        ::CloseHandle(to_child_);
        ::CloseHandle(from_child_);
    }

    // info_ is set only in the constructor, so these values stay as the target reported them at
    // start.
    std::uint32_t pid() const { return info_.at("pid").get<std::uint32_t>(); }
    std::uint64_t page_size() const { return info_.at("page_size").get<std::uint64_t>(); }
    Range image() const { return range_of(info_.at("image")); }
    Range region(const std::string& name) const { return range_of(info_.at("regions").at(name)); }
    std::uint64_t slot(const std::string& name) const { return info_.at("slots").at(name).get<std::uint64_t>(); }
    const nlohmann::json& value(const std::string& name) const { return info_.at("values").at(name); }

    // The bytes as the target itself reads them.
    std::vector<std::uint8_t> peek(std::uint64_t address, std::size_t count) {
        // One command, one answer line; an answer beginning with error becomes an exception, so a
        // failed check cannot pass as data.
        const std::string answer = command("peek " + std::to_string(address) + " " + std::to_string(count));
        if (answer.rfind("error", 0) == 0) throw std::runtime_error("peek: " + answer);
        return from_hex(answer);
    }

    // The protection of the page at `address`, as the target itself sees it.
    std::uint32_t protection_at(std::uint64_t address) {
        const std::string answer = command("protect " + std::to_string(address));
        if (answer.rfind("error", 0) == 0) throw std::runtime_error("protect: " + answer);
        return static_cast<std::uint32_t>(std::stoul(answer));
    }

private:
    static Range range_of(const nlohmann::json& json) {
        return {json.at("base").get<std::uint64_t>(), json.at("size").get<std::uint64_t>()};
    }

    // Commands go strictly request then reply, so each answer is the next line the target writes.
    std::string command(const std::string& line) {
        send(line);
        return read_line();
    }

    // The write result is not checked; a target that has ended shows up as the exception from the
    // next read_line.
    void send(const std::string& line) {
        const std::string text = line + "\n";
        DWORD written = 0;
        ::WriteFile(to_child_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    // Lines are cut from pending_, which may hold several lines, or part of one, from a single
    // ReadFile, and a trailing carriage return is dropped. A failed read or a read of zero bytes
    // throws instead of returning a short line.
    std::string read_line() {
        for (;;) {
            const auto newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            char chunk[65536];
            DWORD got = 0;
            if (!::ReadFile(from_child_, chunk, sizeof chunk, &got, nullptr) || got == 0)
                throw std::runtime_error("the test target ended");
            pending_.append(chunk, got);
        }
    }

    // child_ holds the process and thread handles, to_child_ writes the target's input,
    // from_child_ reads its output, and pending_ keeps bytes read past the last returned line.
    PROCESS_INFORMATION child_{};
    HANDLE to_child_ = nullptr;
    HANDLE from_child_ = nullptr;
    std::string pending_;
    nlohmann::json info_;
};

// ASCII lower-casing for module names; bytes are taken as unsigned so tolower never sees a
// negative char.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST(WindowsProcessAccess, ListsTheTargetByNameWithItsWorkingSet) {
    WinTarget target;
    // The list must hold the target by pid, named as its executable with title equal to name, and
    // be ordered by working set, largest first.
    const auto processes = access().list_processes();
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const auto& process) { return process.pid == target.pid(); });
    ASSERT_NE(found, processes.end());
    EXPECT_EQ(found->name, "pv_win_test_target.exe");
    EXPECT_EQ(found->title, found->name);
    // The target touches 8 MiB besides its image.
    EXPECT_GE(found->memory_mb, 8u);
    EXPECT_TRUE(std::is_sorted(processes.begin(), processes.end(),
                               [](const auto& a, const auto& b) { return a.memory_mb > b.memory_mb; }));
}

TEST(WindowsProcessAccess, ListsTheModulesOfTheTarget) {
    WinTarget target;
    // The first module must start at and span exactly the image the target reports; kernel32.dll
    // is matched after lower-casing, and a pid no process has gives an empty list.
    const auto modules = access().get_modules(target.pid());
    ASSERT_FALSE(modules.empty());
    // The executable comes first in a module snapshot.
    EXPECT_EQ(modules.front().name, "pv_win_test_target.exe");
    EXPECT_EQ(modules.front().base_address, target.image().base);
    EXPECT_EQ(modules.front().size, target.image().size);
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(),
                            [](const auto& module) { return lower(module.name) == "kernel32.dll"; }));
    EXPECT_TRUE(access().get_modules(no_such_pid).empty());
}

TEST(WindowsProcessAccess, WalksRegionsWithEachProtection) {
    WinTarget target;
    const auto regions = access().list_memory_regions(target.pid());
    ASSERT_FALSE(regions.empty());
    // Every listed region must be committed, carry no protection bit in excluded_mask, be
    // non-empty and start at or after the end of the one before, so the list is sorted with no
    // overlaps.
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const MemoryRegion& r = regions[i];
        EXPECT_NE(r.state & mem_commit, 0u);
        EXPECT_EQ(r.protect & protection::excluded_mask, 0u);
        EXPECT_NE(r.size, 0u);
        if (i != 0) {
            EXPECT_GE(r.base, regions[i - 1].base + regions[i - 1].size) << "regions out of order";
        }
    }

    // A planted region with a protection must appear as one region with exactly its bounds,
    // protection and flags, so split_ro and split_rx are listed apart; guard, no-access and
    // reserved memory must not appear at all.
    const struct {
        const char* region;
        std::optional<std::uint32_t> protect; // none: not listed
        bool writable;
        bool executable;
    } cases[] = {
        {"rw", protection::read_write, true, false},
        {"ro", protection::read_only, false, false},
        {"rx", protection::execute_read, false, true},
        {"writecopy", protection::write_copy, true, false},
        {"split_ro", protection::read_only, false, false},
        {"split_rx", protection::execute_read, false, true},
        {"high", protection::read_write, true, false},
        {"guard", std::nullopt, false, false},
        {"noaccess", std::nullopt, false, false},
        {"reserved", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const Range planted = target.region(c.region);
        // Half-open ranges overlap when each starts before the other ends: [0x1000, 0x2000) and
        // [0x1FFF, 0x3000) overlap, while [0x1000, 0x2000) and [0x2000, 0x3000) do not.
        const auto overlapping = std::find_if(regions.begin(), regions.end(), [&](const MemoryRegion& r) {
            return r.base < planted.end() && planted.base < r.base + r.size;
        });
        if (!c.protect) {
            EXPECT_EQ(overlapping, regions.end()) << c.region << " is listed";
            continue;
        }
        ASSERT_NE(overlapping, regions.end()) << c.region << " is not listed";
        EXPECT_EQ(overlapping->base, planted.base) << c.region;
        EXPECT_EQ(overlapping->size, planted.size) << c.region;
        EXPECT_EQ(overlapping->protect, *c.protect) << c.region;
        EXPECT_EQ(overlapping->is_writable, c.writable) << c.region;
        EXPECT_EQ(overlapping->is_executable, c.executable) << c.region;
    }

    EXPECT_TRUE(access().list_memory_regions(no_such_pid).empty());
}

TEST(WindowsProcessAccess, ReadsInPiecesKeepingOnlyWholeOnes) {
    WinTarget target;
    // Addresses are worked out against the live target: slot takes a named slot, at adds delta to
    // a region's base and past adds it to its end. A negative delta wraps in the cast, so the
    // addition still subtracts: past("high", -2048) is 2,048 bytes before the end.
    const auto slot = [](const char* name) { return [name](const WinTarget& t) { return t.slot(name); }; };
    const auto at = [](const char* name, std::int64_t delta = 0) {
        return [name, delta](const WinTarget& t) { return t.region(name).base + static_cast<std::uint64_t>(delta); };
    };
    const auto past = [](const char* name, std::int64_t delta) {
        return [name, delta](const WinTarget& t) { return t.region(name).end() + static_cast<std::uint64_t>(delta); };
    };
    // Reads go in 64 KiB pieces, as the rows show: the whole pieces read before a failing one are
    // kept and the rest dropped, so 100,000 bytes from high answer 65,536, while 4,096 bytes that
    // cross into free memory inside the first piece answer nothing. Free memory and size 0 answer
    // nothing too.
    const struct {
        const char* name;
        std::function<std::uint64_t(const WinTarget&)> address;
        std::uint64_t size;
        std::optional<std::size_t> answered; // bytes answered, or none
    } cases[] = {
        {"a value across the end of the first piece", slot("int64"), 8, 8},
        {"a region of four pieces", at("rw"), 256 * 1024, 256 * 1024},
        {"read-only memory", slot("ro_int32"), 4, 4},
        {"code", slot("code"), 1, 1},
        {"100,000 bytes whose second piece is free memory", at("high"), 100000, 65536},
        {"4,096 bytes that run into free memory in one piece", past("high", -2048), 4096, std::nullopt},
        {"free memory", past("high", 0), 4, std::nullopt},
        {"size 0", slot("int64"), 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::uint64_t address = c.address(target);
        const auto bytes = access().read_memory(target.pid(), address, c.size);
        ASSERT_EQ(bytes.has_value(), c.answered.has_value()) << c.name;
        if (!bytes) continue;
        ASSERT_EQ(bytes->size(), *c.answered) << c.name;
        // Whatever is answered must equal what the target itself reads at the same address.
        EXPECT_EQ(*bytes, target.peek(address, bytes->size())) << c.name;
    }

    // The slot's 8 bytes, copied into a uint64 in host byte order, must equal the value the target
    // reports.
    const auto planted = access().read_memory(target.pid(), target.slot("int64"), 8);
    ASSERT_TRUE(planted);
    std::uint64_t value = 0;
    std::memcpy(&value, planted->data(), 8);
    EXPECT_EQ(value, target.value("int64").get<std::uint64_t>());

    EXPECT_FALSE(access().read_memory(no_such_pid, target.slot("int64"), 8));
}

TEST(WindowsProcessAccess, GatherAnswersEachRangeOnItsOwn) {
    WinTarget target;
    const Range high = target.region("high");
    // Expected per range: int64 read; the range crossing high's end fails; read-only data reads;
    // free memory fails; size 0 fails; high's first 65,536 bytes read; rw bytes 60,000 to 70,000
    // read.
    const std::vector<GatherRange> ranges = {
        {target.slot("int64"), 8},
        {high.end() - 2, 4},
        {target.slot("ro_int32"), 4},
        {high.end() + 100, 4},
        {target.slot("code"), 0},
        {high.base, 65536},
        {target.region("rw").base + 60000, 10000},
    };
    const std::vector<std::uint8_t> expected_ok = {1, 0, 1, 0, 0, 1, 1};
    std::size_t total = 0;
    for (const auto& range : ranges) total += range.size;
    std::vector<std::uint8_t> out(total);
    // Flags start at 7, a value no row expects, so an entry the call leaves untouched fails the
    // comparison.
    std::vector<std::uint8_t> ok(ranges.size(), 7);
    access().read_gather(target.pid(), ranges, out, ok);
    EXPECT_EQ(ok, expected_ok);
    // Results sit back to back in out in range order, and the offset moves past a failed range
    // too, so each range keeps its own slot whatever its neighbours did.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ok[i]) {
            const auto begin = out.begin() + static_cast<std::ptrdiff_t>(offset);
            EXPECT_EQ(std::vector<std::uint8_t>(begin, begin + ranges[i].size),
                      target.peek(ranges[i].address, ranges[i].size))
                << "range " << i;
        }
        offset += ranges[i].size;
    }

    // Buffers that do not fit the ranges: nothing is read.
    std::vector<std::uint8_t> short_out(total - 1);
    // With out one byte short of the ranges' total, the call must read nothing and set every flag
    // to 0.
    std::fill(ok.begin(), ok.end(), 7);
    access().read_gather(target.pid(), ranges, short_out, ok);
    EXPECT_EQ(ok, std::vector<std::uint8_t>(ranges.size(), 0));
}

// Writes every range and answers whether each was written: one call per range, or one batch.
using WriteWay = std::function<std::vector<bool>(std::uint32_t pid, std::span<const WriteRange> ranges)>;

using NamedWrite = NamedWay<WriteWay>;

// GetParam() gives the named write function that each instance of the test below uses.
class WindowsWrites : public ::testing::TestWithParam<NamedWrite> {};

TEST_P(WindowsWrites, GoThroughProtectionAndPutItBack) {
    WinTarget target;
    const std::uint64_t page = target.page_size();
    // Each row names a write and whether it must succeed; readable counts the bytes at the address
    // the target can peek, 2 for the write that runs 2 bytes past high's end and 0 for one wholly
    // in free memory.
    const struct {
        const char* name;
        std::uint64_t address;
        std::vector<std::uint8_t> bytes;
        bool written;
        std::size_t readable; // how many bytes at the address exist to check
    } cases[] = {
        {"read-only data", target.slot("ro_int32"), {0x11, 0x22, 0x33, 0x44}, true, 4},
        {"code", target.slot("code"), {0x90, 0x90}, true, 2},
        {"read-write data", target.region("rw").base + 16, {1, 2, 3, 4, 5, 6, 7, 8}, true, 8},
        {"across a read-only and an execute-read page", target.region("split_rx").base - 4, {9, 8, 7, 6, 5, 4, 3, 2},
         true, 8},
        {"running into free memory", target.region("high").end() - 2, {1, 2, 3, 4}, false, 2},
        {"free memory", target.region("high").end() + 64, {1, 2, 3, 4}, false, 0},
        {"more read-write data", target.region("rw").base + 64, {7, 7}, true, 2},
    };
    std::vector<WriteRange> ranges;
    std::vector<std::vector<std::uint64_t>> pages;
    std::vector<std::vector<std::uint32_t>> protections_before;
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& c : cases) {
        ranges.push_back({c.address, c.bytes});
        std::vector<std::uint64_t> touched;
        // Records the pages of the first and last readable bytes, once if they share a page: with
        // 4,096-byte pages, address 0x10FFE and 4 readable bytes touch 0x10000 and 0x11000.
        if (c.readable != 0) {
            touched.push_back(c.address / page * page);
            const std::uint64_t last = (c.address + c.readable - 1) / page * page;
            if (last != touched.front()) touched.push_back(last);
        }
        std::vector<std::uint32_t> protections;
        for (const auto p : touched) protections.push_back(target.protection_at(p));
        pages.push_back(touched);
        protections_before.push_back(protections);
        // Protections and bytes are taken before any write, so the checks below can require that
        // both are as they were or as written.
        before.push_back(target.peek(c.address, c.readable));
    }

    const std::vector<bool> written = GetParam().write(target.pid(), ranges);
    // Either way must answer once per range, in range order.
    ASSERT_EQ(written.size(), std::size(cases));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(written[i], c.written) << c.name;
        std::vector<std::uint32_t> protections_after;
        for (const auto p : pages[i]) protections_after.push_back(target.protection_at(p));
        // Even writes that made read-only or code pages writable must leave each touched page's
        // protection as it was before.
        EXPECT_EQ(protections_after, protections_before[i]) << c.name;
        // A failed write must leave every readable byte as before, so one that runs into free
        // memory may not write its first bytes either.
        const auto expected = c.written ? c.bytes : before[i];
        EXPECT_EQ(target.peek(c.address, c.readable), expected) << c.name;
    }

    // A pid no process has: the single range must be reported as not written.
    EXPECT_EQ(GetParam().write(no_such_pid, std::span(ranges).first(1)), std::vector<bool>{false});
}

// Each write test runs twice, with instances named one_by_one and one_batch; the batch way
// prefills flags with 7 and converts them to bool, where any nonzero flag reads as true.
INSTANTIATE_TEST_SUITE_P(
    WindowsProcessAccess, WindowsWrites,
    ::testing::Values(NamedWrite{"one_by_one",
                                 [](std::uint32_t pid, std::span<const WriteRange> ranges) {
                                     std::vector<bool> written;
                                     for (const auto& r : ranges)
                                         written.push_back(access().write_memory(pid, r.address, r.bytes));
                                     return written;
                                 }},
                      NamedWrite{"one_batch",
                                 [](std::uint32_t pid, std::span<const WriteRange> ranges) {
                                     std::vector<std::uint8_t> ok(ranges.size(), 7);
                                     access().write_ranges(pid, ranges, ok);
                                     return std::vector<bool>(ok.begin(), ok.end());
                                 }}),
    WayName{});

TEST(WindowsProcessAccess, TheIdentityIsTheCreationTimeWhileTheProcessRuns) {
    WinTarget target;
    // The identity must be nonzero, stay the same after the target has answered a command, and be
    // absent for a pid no process has.
    const auto identity = access().process_identity(target.pid());
    ASSERT_TRUE(identity);
    EXPECT_NE(*identity, 0u);
    target.peek(target.slot("ro_int32"), 4);
    EXPECT_EQ(access().process_identity(target.pid()), identity);
    EXPECT_FALSE(access().process_identity(no_such_pid));
}

TEST(WindowsProcessAccess, AnAllocationIsOneMappingAndChecksWriteOnlyIntoTheirOwn) {
    WinTarget target;
    const std::uint32_t pid = target.pid();
    // Both ends of rw give one identity, the split_ro and split_rx pages share one, rw and the
    // read-only slot differ, and free memory or a missing pid give none.
    const auto rw = access().mapping_identity(pid, target.region("rw").base + 16);
    const auto ro = access().mapping_identity(pid, target.slot("ro_int32"));
    const auto split_ro = access().mapping_identity(pid, target.region("split_ro").base);
    const auto split_rx = access().mapping_identity(pid, target.region("split_rx").base);
    const auto high = access().mapping_identity(pid, target.region("high").base);
    ASSERT_TRUE(rw && ro && split_ro && split_rx && high);
    EXPECT_EQ(access().mapping_identity(pid, target.region("rw").end() - 1), rw);
    EXPECT_EQ(*split_ro, *split_rx) << "pages of one allocation with different protections";
    EXPECT_NE(*rw, *ro);
    EXPECT_FALSE(access().mapping_identity(pid, target.region("high").end() + 64)) << "free memory";
    EXPECT_FALSE(access().mapping_identity(no_such_pid, target.region("rw").base));

    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    const std::uint64_t rw_at = target.region("rw").base + 16;
    const std::vector<std::uint8_t> before = target.peek(target.slot("ro_int32"), 4);
    // Each range carries the mapping identity it expects; a range in another allocation, running
    // out of its own, or in free memory is answered with mapping_changed instead of being written.
    const WriteRange ranges[] = {
        {rw_at, bytes, &*rw},                             // its own allocation
        {target.slot("ro_int32"), bytes, &*rw},           // another allocation
        {target.region("high").end() - 2, bytes, &*high}, // running out of its allocation
        {target.region("high").end() + 64, bytes, &*high}, // free memory
    };
    std::vector<std::uint8_t> ok(std::size(ranges), 7);
    access().write_ranges(pid, ranges, ok);
    // Only the first range is written, so the read-only slot, which lies in another allocation,
    // keeps its old bytes.
    EXPECT_EQ(ok, (std::vector<std::uint8_t>{1, mapping_changed, mapping_changed, mapping_changed}));
    EXPECT_EQ(target.peek(rw_at, 4), bytes);
    EXPECT_EQ(target.peek(target.slot("ro_int32"), 4), before);
}

// Whether the calling process's token holds the debug privilege, enabled.
bool debug_privilege_enabled() {
    HANDLE token = nullptr;
    // False when the token cannot be opened for query.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    LUID debug{};
    ::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &debug);
    // The first GetTokenInformation call only reports the size needed; a size of 0 skips the
    // lookup and leaves the answer false.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<std::uint8_t> buffer(size);
    bool enabled = false;
    if (size != 0 && ::GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        TOKEN_PRIVILEGES header{};
        // Header and entries are copied out of the byte buffer into locals; entry i starts at the
        // Privileges offset plus i entry sizes.
        std::memcpy(&header, buffer.data(), sizeof header);
        for (DWORD i = 0; i < header.PrivilegeCount; ++i) {
            LUID_AND_ATTRIBUTES entry{};
            std::memcpy(&entry, buffer.data() + offsetof(TOKEN_PRIVILEGES, Privileges) + i * sizeof entry,
                        sizeof entry);
            // Both halves of the LUID are compared, and the answer is the enabled bit of the
            // matching entry.
            if (entry.Luid.LowPart == debug.LowPart && entry.Luid.HighPart == debug.HighPart)
                enabled = (entry.Attributes & SE_PRIVILEGE_ENABLED) != 0;
        }
    }
    ::CloseHandle(token);
    return enabled;
}

// A readable process and one that does not exist are no error; only a refused one is. No page is
// left out of a read.
TEST(WindowsProcessAccess, NoReasonForAReadableOrMissingProcess) {
    WinTarget target;
    // A readable target and a pid no process has both give no error reason.
    EXPECT_EQ(access().memory_access_error(target.pid()), std::nullopt);
    EXPECT_EQ(access().memory_access_error(no_such_pid), std::nullopt);
    std::vector<std::uint8_t> pages(1, 7);
    std::vector<std::uint8_t> bytes(64);
    // 64 bytes at the image base fit in one page, so pages holds a single flag, prefilled with 7
    // so the call must clear it.
    const MemoryRegion image = make_region(target.image().base, bytes.size(), protection::read_only);
    // read_touched answers the number of bytes read, all 64 here, and those bytes must match the
    // target's own peek.
    EXPECT_EQ(access().read_touched(target.pid(), image, image.base, bytes, pages), bytes.size());
    EXPECT_EQ(pages, std::vector<std::uint8_t>(1, 0)) << "every page counts as written";
    EXPECT_EQ(bytes, target.peek(target.image().base, bytes.size()));
}

TEST(WindowsProcessAccess, EnablesTheDebugPrivilege) {
    // After enable_debug_privilege reports success, the token itself must show the privilege
    // enabled, checked apart from the code under test.
    EXPECT_TRUE(access().enable_debug_privilege());
    EXPECT_TRUE(debug_privilege_enabled());
}

} // namespace
} // namespace pv::memory::testing
