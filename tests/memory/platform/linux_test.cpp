/*
 * Tests the Linux process-memory accessor against a helper target process that reports named
 * regions and slots, so every address comes from the running target's layout. Each test builds a
 * TargetProcess, calls access() for reads, gathered reads, checked writes, identities or listings,
 * and compares the answers with what the target reads back itself. run_without_mapping_query
 * reruns work in a forked child whose seccomp filter makes the per-mapping ioctl fail, so the same
 * expectations cover the path that reads the whole maps list. run_without_rights reruns checks
 * after dropping root, and other tests use processes that have exited.
 */
#include "memory/platform/named_way.hpp"
#include "memory/process.hpp"
#include "memory/target_process.hpp"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace pv::memory::testing {
namespace {

namespace fs = std::filesystem;

// Returns, by reference, the single accessor every test here calls, so all cases go through the
// same object.
const ProcessAccess& access() { return system_process_access(); }

// The permission letters of the /proc/PID/maps line covering `address`, or "".
std::string perms_at(std::uint32_t pid, std::uint64_t address) {
    // The maps file is reopened on each call, so the answer reflects the layout at that moment,
    // for example after a write that might have changed protections.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        char dash = 0;
        std::string perms;
        // Only the leading "start-end perms" fields are parsed, in hex; the dash goes into a char
        // and is discarded, and the offset, device and path fields are ignored.
        std::istringstream in(line);
        in >> std::hex >> start >> dash >> end >> perms;
        // Ranges are half-open, so an address equal to one line's end is matched by the next line,
        // if any.
        if (address >= start && address < end) return perms;
    }
    // No covering line gives "", so an unmapped address still has comparable permissions before
    // and after a write.
    return "";
}

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    // mkdtemp needs a writable buffer ending in XXXXXX and replaces those characters in place,
    // which is why the pattern is passed through data() and then read back as the path.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pv-process-XXXXXX").string();
        // Throwing stops the test before it can use a directory that was never made.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The error_code overload of remove_all does not throw, so a destructor running during
        // stack unwinding cannot end the program; anything left undeleted is ignored.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Copies the four in-memory bytes of value, so their order is the host's: 0x01020304 gives 04 03
// 02 01 on a little-endian host.
std::vector<std::uint8_t> le_bytes(std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Where a read goes, worked out from the target's layout.
struct ReadCase {
    const char* name;
    // Computed from the target each time, so a case names a region or slot and an offset rather
    // than a fixed address.
    std::function<std::uint64_t(const TargetProcess&)> address;
    std::uint64_t size;
    std::optional<std::size_t> answered; // bytes answered, or none
};

// The answered lengths show that a read is split into pieces counted from the requested address
// and keeps only the whole pieces before the first failure. Split is 65536 bytes followed by a
// hole: 100000 bytes from its base keep the first 65536, but the same read from base+100 fails
// outright, because its first piece already crosses the hole. 65436 bytes from base+100 end
// exactly at the hole and are answered in full.
TEST(LinuxProcessAccess, ReadsKeepWholePiecesOnly) {
    TargetProcess target;
    // Builds a case address from a named slot of the target.
    const auto slot = [](const char* name) {
        return [name](const TargetProcess& t) { return t.slot(name); };
    };
    // The signed delta is converted to unsigned and wraps, so -2048 lands 2048 bytes before the
    // region's base, which puts half of a 4096-byte read into the no-access page.
    const auto base = [](const char* name, std::int64_t delta = 0) {
        return [name, delta](const TargetProcess& t) {
            return t.region(name).base + static_cast<std::uint64_t>(delta);
        };
    };
    const ReadCase cases[] = {
        {"a whole region", base("rw"), 65536, 65536},
        {"an int32 in read-write memory", slot("int32"), 4, 4},
        {"read-only memory", slot("ro_int32"), 4, 4},
        {"code", slot("code"), 36, 36},
        {"a second piece that is unmapped", base("split"), 100000, 65536},
        {"a first piece that runs into the hole", base("split", 100), 100000, std::nullopt},
        {"a short last piece that ends at the hole", base("split", 100), 65436, 65436},
        {"4,096 bytes that run into a no-access page", base("noaccess", -2048), 4096, std::nullopt},
        {"a no-access page", base("noaccess"), 16, std::nullopt},
        {"unmapped memory", base("unmapped"), 4, std::nullopt},
        {"size 0", slot("int32"), 0, std::nullopt},
        {"more than the bound", base("rw"), max_read_size + 1, std::nullopt},
        {"an address near the top", [](const TargetProcess&) { return ~0ull - 8; }, 4, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::uint64_t address = c.address(target);
        const auto bytes = access().read_memory(target.pid(), address, c.size);
        // Presence is asserted first, because *c.answered below is only valid when a length is
        // expected.
        ASSERT_EQ(bytes.has_value(), c.answered.has_value()) << c.name;
        if (!bytes) continue;
        ASSERT_EQ(bytes->size(), *c.answered) << c.name;
        // At most the first 4096 bytes are compared with the target's own read, to keep the
        // comparison of whole 64 KiB regions cheap.
        const std::size_t check = std::min<std::size_t>(bytes->size(), 4096);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(check)),
                  target.read(address, check))
            << c.name;
    }
}

// A 3 MiB region is large enough for one read to cover several batches of pieces, as the name
// says, so batch boundaries are crossed.
TEST(LinuxProcessAccess, ReadsSpanningSeveralBatchesOfPieces) {
    TargetOptions options;
    options.args = {"--resident-mb", "3"};
    TargetProcess target(options);
    const TargetRegion big = target.region("resident");
    // Marks the last three bytes, so the final byte of the read must be 0x0c, which proves the
    // last batch was copied into place.
    target.expect_ok("write " + std::to_string(big.end() - 3) + " 0a0b0c");
    const auto bytes = access().read_memory(target.pid(), big.base, big.size);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), big.size);
    // Byte 0 and the first byte of page 100 must hold 1, the value the target is expected to leave
    // in this region.
    EXPECT_EQ((*bytes)[0], 1);
    EXPECT_EQ((*bytes)[target.info().at("page_size").get<std::size_t>() * 100], 1);
    EXPECT_EQ((*bytes)[big.size - 1], 0x0c);

    // The region is followed by an unmapped page: the kernel stops inside the third batch, in
    // the last piece, which is dropped.
    std::vector<std::uint8_t> window(big.size);
    // Starting 7 bytes in, the full size runs 7 bytes past the region into the unmapped page. Only
    // the piece holding those bytes is dropped, so the answer is one piece short of the size.
    EXPECT_EQ(access().read_into(target.pid(), big.base + 7, window), big.size - read_piece_size);
    // Trimming the window by the same 7 bytes makes the read end exactly at the region's end, so
    // all of it is answered.
    EXPECT_EQ(access().read_into(target.pid(), big.base + 7, std::span(window).first(big.size - 7)),
              big.size - 7);
}

// read_gather must give every range the same success flag and bytes as a separate read_memory of
// that range would, even though nearby ranges are read together.
TEST(LinuxProcessAccess, GatherAnswersEqualOneReadPerRange) {
    TargetProcess target;
    const TargetRegion split = target.region("split");
    const TargetRegion rw = target.region("rw");
    // The fixed ranges mix successes, unmapped or no-access addresses, a zero size, ranges
    // crossing the end of split or edge, and an address that wraps.
    std::vector<GatherRange> ranges = {
        {target.slot("int32"), 4},
        {target.region("unmapped").base, 4},
        {target.slot("float"), 4},
        {split.end() - 2, 4},
        {target.slot("double"), 0},
        {target.region("noaccess").base, 8},
        {target.slot("code"), 8},
        {target.slot("ro_int32"), 4},
        {target.slot("shared_int32"), 4},
        {split.base, 65536},
        {target.region("edge").end() - 100, 200},
        // Nearby ranges are read together; where that read stops decides which fail.
        {target.region("noaccess").base - 2, 3502},
        {target.region("after").base, 4},
        {target.region("edge").end() - 8, 4},
        {target.region("noaccess").base + 100, 4},
        {target.region("after").base + 8, 4},
        {split.base + 60000, 8000},
        {~0ull - 2, 4},
    };
    // Flags of the 18 fixed ranges in order. Index 4 asks for 0 bytes and fails, as a zero-size
    // read_memory does, and index 16 spans split offsets 60000 to 68000, past its 65536 bytes, so
    // it fails.
    const std::vector<std::uint8_t> expected = {1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0};
    // Dense runs, as after a first scan for a common value: one into the hole, one over a
    // whole region.
    for (std::uint64_t k = 0; k < 300; ++k) ranges.push_back({split.end() - 600 + 4 * k, 4});
    // One 4-byte range per word of rw, covering the whole region end to end.
    for (std::uint64_t k = 0; k < rw.size / 4; ++k) ranges.push_back({rw.base + 4 * k, 4});
    // Ranges out of order, with failures spread among them.
    for (std::uint64_t i = 0; i < 2500; ++i)
        ranges.push_back(i % 7 == 3 ? GatherRange{target.region("unmapped").base + i, 4}
                                    : GatherRange{rw.base + (i * 13) % (rw.size - 8), static_cast<std::uint32_t>(1 + i % 8)});
    // The output holds every range's bytes back to back, in list order, so its size is the sum of
    // the sizes.
    std::size_t total = 0;
    for (const auto& r : ranges) total += r.size;
    std::vector<std::uint8_t> out(total);
    // Flags start at 7, so a flag read_gather never sets matches neither 0 nor 1 in the comparison
    // below.
    std::vector<std::uint8_t> ok(ranges.size(), 7);
    access().read_gather(target.pid(), ranges, out, ok);

    std::size_t offset = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // The reference answer is an independent read_memory of this range alone.
        const auto alone = access().read_memory(target.pid(), ranges[i].address, ranges[i].size);
        ASSERT_EQ(ok[i], alone ? 1 : 0) << "range " << i;
        if (alone) {
            EXPECT_TRUE(std::equal(alone->begin(), alone->end(), out.begin() + static_cast<std::ptrdiff_t>(offset)))
                << "range " << i;
        }
        // The offset advances even for a failed range, because each range keeps its slot in the
        // output whether or not it was read.
        offset += ranges[i].size;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    // Indices 18 to 317 are the 300 dense ranges that run into the hole.
    EXPECT_EQ(std::count(ok.begin() + 18, ok.begin() + 318, 1), 150);

    // A 3-byte output cannot hold the one 4-byte range, so the call must reject the whole batch
    // and set its flag to 0.
    std::vector<std::uint8_t> short_out(3);
    std::vector<std::uint8_t> flags(1, 7);
    const GatherRange one[] = {{target.slot("int32"), 4}};
    access().read_gather(target.pid(), one, short_out, flags);
    EXPECT_EQ(flags[0], 0) << "an output of the wrong size reads nothing";
}

// Runs `work` in a forked child in which every mapping query on a /proc/PID/maps file fails as
// on a kernel that does not know it; answers what `work` answered, or none when the child failed.
std::optional<std::string> run_without_mapping_query(const std::function<std::string()>& work) {
    // The pipe carries the child's answer to the parent, because the child's memory changes are
    // not seen by the parent.
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        // The child keeps only the write end.
        close(fds[0]);
        constexpr unsigned long procmap_query = 0xC0686611; // _IOWR('f', 17, 104 bytes)
        // Filter: load the syscall number; if it is not ioctl, jump three steps to ALLOW.
        // Otherwise load the request argument; if it equals the mapping-query request, fail with
        // ENOTTY, else allow. Every other syscall runs as usual.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioctl, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(procmap_query), 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOTTY),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // The program length is the number of filter instructions.
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // PR_SET_NO_NEW_PRIVS must be set before an unprivileged process may install a seccomp
        // filter; if either step fails the child exits with 100 and the parent answers none.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(100);
        // work runs only after the filter is in place, so every mapping query it makes fails.
        const std::string answer = work();
        const bool sent = write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        // _exit ends the child without running the parent's atexit handlers or test framework
        // teardown that fork copied; 101 marks a short write.
        _exit(sent ? 0 : 101);
    }
    // The parent closes its write end, so read sees end of file once the child has exited and
    // closed its own.
    close(fds[1]);
    std::string answer;
    char chunk[256];
    // Reads until end of file, retrying reads interrupted by a signal and giving up on any other
    // error.
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(chunk, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Collecting the child keeps it from staying a zombie and gives the status that decides
    // whether the answer counts.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return answer;
}

struct WriteCase {
    const char* name;
    std::uint64_t address;
    std::vector<std::uint8_t> bytes;
    // Whether the accessor must report the write as done.
    bool written;
    std::size_t readable; // leading bytes of the range the target can read back
};

// Writes every case and answers whether each was written: one call per case, or all in one
// batch.
using WriteWay = std::function<std::vector<bool>(std::uint32_t pid, const std::vector<WriteCase>&)>;

// One write_memory call per case, in list order.
std::vector<bool> write_one_by_one(std::uint32_t pid, const std::vector<WriteCase>& cases) {
    std::vector<bool> written;
    for (const auto& c : cases) written.push_back(access().write_memory(pid, c.address, c.bytes));
    return written;
}

// All cases go into one write_ranges call, one flag byte per range.
std::vector<bool> write_in_one_batch(std::uint32_t pid, const std::vector<WriteCase>& cases) {
    std::vector<WriteRange> ranges;
    for (const auto& c : cases) ranges.push_back({c.address, c.bytes});
    // Flags start at 7 so the call has to set each one.
    std::vector<std::uint8_t> ok(ranges.size(), 7);
    access().write_ranges(pid, ranges, ok);
    // Each flag byte becomes a bool, nonzero meaning written.
    return {ok.begin(), ok.end()};
}

// The same in a child that cannot ask the kernel for one mapping, so the whole list is read.
WriteWay without_mapping_query(WriteWay way) {
    // Runs the wrapped way inside the filtered child against the same target pid and carries the
    // flags back as a string of '1' and '0'.
    return [way](std::uint32_t pid, const std::vector<WriteCase>& cases) {
        const auto answer = run_without_mapping_query([&] {
            std::string flags;
            for (const bool written : way(pid, cases)) flags += written ? '1' : '0';
            return flags;
        });
        std::vector<bool> written;
        // A failed child gives an empty answer and so no flags, which fails the size check in the
        // test.
        for (const char flag : answer.value_or("")) written.push_back(flag == '1');
        return written;
    };
}

using NamedWrite = NamedWay<WriteWay>;

// Parameterised over the four write ways instantiated below, so each one must give the same
// answers.
class LinuxWrites : public ::testing::TestWithParam<NamedWrite> {};

// Writes are all or nothing: a failed case leaves every byte it covers unchanged, and no case may
// change the permissions of its page.
TEST_P(LinuxWrites, ChangeAllOrNothingAndKeepProtections) {
    TargetProcess target;
    const TargetRegion split = target.region("split");
    // Private read-only pages and code are written, but a read-only shared page is not; a range
    // running 4 bytes past split changes none of its first 4 bytes, and an empty write counts as
    // done only at a mapped address.
    const std::vector<WriteCase> cases = {
        {"read-write memory", target.slot("int32"), le_bytes(0x01020304), true, 4},
        {"a read-only page", target.slot("ro_int32"), le_bytes(0x0A0B0C0D), true, 4},
        {"code", target.slot("code"), {0x90, 0x90, 0x90}, true, 3},
        {"no bytes", target.slot("float"), {}, true, 0},
        {"a read-only shared page", target.slot("shared_int32"), le_bytes(7), false, 4},
        {"unmapped memory", target.region("unmapped").base, le_bytes(7), false, 0},
        {"more read-write memory", target.slot("double"), le_bytes(0x05060708), true, 4},
        {"a range running into unmapped memory", split.end() - 4, {1, 2, 3, 4, 5, 6, 7, 8}, false, 4},
        {"no bytes at an unmapped address", target.region("unmapped").base, {}, false, 0},
        {"an address that wraps", ~0ull - 1, le_bytes(7), false, 0},
        {"the page after a no-access one", target.region("after").base, {0x11}, true, 1},
    };
    // Permissions and bytes are captured before writing, so a failed case is compared with its old
    // contents and every case with its old protection.
    std::vector<std::string> perms_before;
    std::vector<std::vector<std::uint8_t>> before;
    for (const auto& c : cases) {
        perms_before.push_back(perms_at(target.pid(), c.address));
        before.push_back(target.read(c.address, c.readable));
    }
    const std::vector<bool> written = GetParam().write(target.pid(), cases);
    ASSERT_EQ(written.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const WriteCase& c = cases[i];
        EXPECT_EQ(written[i], c.written) << c.name;
        // Unchanged permissions mean any protection the write changed to get in must have been put
        // back.
        EXPECT_EQ(perms_at(target.pid(), c.address), perms_before[i]) << c.name;
        // A written case must now hold its leading readable bytes; one that failed must hold
        // exactly what it held before.
        const std::vector<std::uint8_t> expected =
            c.written ? std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.readable))
                      : before[i];
        EXPECT_EQ(target.read(c.address, c.readable), expected) << c.name;
    }
    // The target's own view of the read-only slot shows the new value, not only the accessor's
    // read.
    EXPECT_EQ(target.get("ro_int32"), std::to_string(0x0A0B0C0D));
    // The shared slot keeps the value the target started with.
    EXPECT_EQ(target.get("shared_int32"), "464367618");
}

// The four ways: one call per case or one batch, each with and without the kernel's per-mapping
// query; WayName gives each parameter its name in the test output.
INSTANTIATE_TEST_SUITE_P(
    LinuxProcessAccess, LinuxWrites,
    ::testing::Values(NamedWrite{"one_by_one", write_one_by_one}, NamedWrite{"one_batch", write_in_one_batch},
                      NamedWrite{"one_by_one_without_mapping_query", without_mapping_query(write_one_by_one)},
                      NamedWrite{"one_batch_without_mapping_query", without_mapping_query(write_in_one_batch)}),
    WayName{});

// Two ranges with one flag byte: the batch is rejected as a whole, its flag becomes 0 and int32
// keeps its starting value.
TEST(LinuxProcessAccess, ABatchWithTheWrongNumberOfFlagsWritesNothing) {
    TargetProcess target;
    const auto bytes = le_bytes(5);
    const WriteRange ranges[] = {{target.slot("int32"), bytes}, {target.slot("double"), bytes}};
    std::vector<std::uint8_t> ok(1, 7);
    access().write_ranges(target.pid(), ranges, ok);
    EXPECT_EQ(ok[0], 0);
    EXPECT_EQ(target.get("int32"), "786431921");
}

// A process identity must survive ordinary memory changes and differ after an exec, although the
// pid stays the same.
TEST(LinuxProcessAccess, TheIdentityStaysWhileTheProgramRunsAndChangesWithAnExec) {
    TargetProcess target;
    const auto identity = access().process_identity(target.pid());
    ASSERT_TRUE(identity);
    target.set("int32", "5");
    EXPECT_EQ(access().process_identity(target.pid()), identity);
    target.exec();
    // The target reports its pid again after the exec, confirming the same process image was
    // replaced rather than a new pid started.
    ASSERT_EQ(target.info().at("pid").get<std::uint32_t>(), target.pid());
    const auto after_exec = access().process_identity(target.pid());
    ASSERT_TRUE(after_exec);
    EXPECT_NE(*after_exec, *identity);
}

TEST(LinuxProcessAccess, AnExitedProcessNotYetCollectedHasNoIdentity) {
    // The child exits at once; the parent goes on only if fork succeeded.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Waits for the exit but leaves the child uncollected: a zombie.
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child uncollected, so its pid still exists as a
    // zombie.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const auto pid = static_cast<std::uint32_t>(child);
    EXPECT_FALSE(access().process_identity(pid));
    // A zombie has no memory, so even a mapping identity for any address must be absent.
    EXPECT_FALSE(access().mapping_identity(pid, 0x10000));
    // Collects the zombie now that the checks are done.
    waitpid(child, nullptr, 0);
}

// What the mapping checks answer in `target`, as text: "relations|flags|identities". Relations
// is a 0 or 1 per expectation on the identities of its memory, flags the answers of checked
// writes, identities the words of each identity (to compare the two ways of asking).
std::string mapping_report(const TargetProcess& target) {
    // Also called inside the filtered child, so it must take every answer from the accessor and
    // encode it as text.
    const std::uint32_t pid = target.pid();
    // The second identity is taken one page into the file mapping, so it tests two places in one
    // file.
    const std::uint64_t page = target.info().at("page_size").get<std::uint64_t>();
    const std::uint64_t file = target.region("file").base;
    const std::uint64_t unmapped = target.region("unmapped").base;
    const auto rw = access().mapping_identity(pid, target.slot("int32"));
    const auto ro = access().mapping_identity(pid, target.slot("ro_int32"));
    const auto shared = access().mapping_identity(pid, target.slot("shared_int32"));
    const auto file_start = access().mapping_identity(pid, file);
    const auto file_second_page = access().mapping_identity(pid, file + page);
    const auto nothing = access().mapping_identity(pid, unmapped);
    // A missing identity gives a report that cannot match the expected prefix, so the test fails
    // with this text.
    if (!rw || !ro || !shared || !file_start || !file_second_page) return "an identity is missing";
    // Five expectations on identities: private read-write and read-only memory match, shared and
    // file-backed memory differ from private and from each other, two pages of one file differ,
    // and unmapped memory has none.
    const bool relations[] = {
        *rw == *ro,                      // private memory is of one kind
        *shared != *rw,                  // shared memory is not private memory
        *file_start != *rw && *file_start != *shared,
        *file_start != *file_second_page, // two places in one file
        !nothing,
    };
    const auto bytes = le_bytes(0x01020304);
    const std::vector<std::uint8_t> file_bytes = {'x', 'x', 'x', 'x'};
    // Each write carries an identity it must still match. Expected flags: 1 for its own mapping,
    // mapping_changed for another mapping's identity, for a gone mapping and for a range running
    // out of split, 0 where the shared mapping refuses, and 1 for the file page.
    const WriteRange ranges[] = {
        {target.slot("int32"), bytes, &*rw},             // its own mapping
        {target.slot("int32"), bytes, &*shared},         // the identity of another mapping
        {unmapped, bytes, &*rw},                         // a mapping that is gone
        {target.slot("shared_int32"), bytes, &*shared},  // its own mapping, which refuses writes
        {target.region("split").end() - 2, bytes, &*rw}, // running out of its mapping
        {file + page, file_bytes, &*file_second_page},   // its own place in the file
    };
    // One flag byte per range, as write_ranges requires.
    std::uint8_t ok[std::size(ranges)] = {};
    access().write_ranges(pid, ranges, ok);

    std::string report;
    for (const bool relation : relations) report += relation ? '1' : '0';
    report += '|';
    for (const std::uint8_t flag : ok) report += std::to_string(flag);
    report += '|';
    // The identity words are appended so that the query way and the list way can be compared word
    // for word.
    for (const auto& identity : {*rw, *shared, *file_start, *file_second_page})
        for (const std::uint64_t word : identity.words) report += std::to_string(word) + ' ';
    return report;
}

// The file gives the target a file-backed mapping of two pages, so identities of file memory can
// be compared too.
TEST(LinuxProcessAccess, MappingIdentitiesTellMemoryApartAndChecksWriteOnlyIntoTheirOwn) {
    TempDir dir;
    const fs::path file = dir.path() / "data.bin";
    std::ofstream(file, std::ios::binary) << std::string(8192, 'x');
    TargetOptions options;
    options.args = {"--map-file", file.string()};
    TargetProcess target(options);

    // The same report is made twice, with the kernel's per-mapping query and in a child that must
    // fall back to the maps list.
    const std::string by_query = mapping_report(target);
    const auto by_list = run_without_mapping_query([&] { return mapping_report(target); });
    ASSERT_TRUE(by_list);
    // Only the relations and flags are compared with the expected text; the identity words, which
    // vary between runs, are compared between the two reports below.
    for (const std::string& report : {by_query, *by_list}) {
        EXPECT_EQ(report.substr(0, report.find('|', report.find('|') + 1)),
                  "11111|1" + std::to_string(mapping_changed) + std::to_string(mapping_changed) + "0" +
                      std::to_string(mapping_changed) + "1")
            << report;
    }
    EXPECT_EQ(by_query, *by_list) << "the two ways see the same identities";
    // Both runs wrote the same value into int32, so it holds that value whichever way ran last.
    EXPECT_EQ(target.get("int32"), std::to_string(0x01020304));
    EXPECT_EQ(target.get("shared_int32"), "464367618");
    // The bytes written into the file mapping are the 'x' the file already holds, so the file on
    // disk must still read as 8192 'x'.
    std::ifstream on_disk(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(on_disk), {}), std::string(8192, 'x'));
}

// Listed regions must give each target region's protection and flags, leave out no-access and
// unmapped memory, and be sorted without overlap.
TEST(LinuxProcessAccess, RegionsAreTheReadableMappingsInOrder) {
    TargetProcess target;
    const auto regions = access().list_memory_regions(target.pid());
    ASSERT_FALSE(regions.empty());
    // Tests address - base < size rather than address < base + size, so a region ending at the top
    // of the address space cannot overflow.
    const auto covering = [&](std::uint64_t address) -> const MemoryRegion* {
        for (const auto& r : regions)
            if (address >= r.base && address - r.base < r.size) return &r;
        return nullptr;
    };
    // A region without protection is expected to be missing from the list.
    const struct {
        const char* region;
        std::optional<std::uint32_t> protect; // none: not listed
    } cases[] = {
        {"rw", protection::read_write},      {"ro", protection::read_only},
        {"rx", protection::execute_read},    {"shared_ro", protection::read_only},
        {"split", protection::read_write},   {"edge", protection::read_write},
        {"noaccess", std::nullopt},          {"unmapped", std::nullopt},
    };
    for (const auto& c : cases) {
        const TargetRegion want = target.region(c.region);
        const MemoryRegion* got = covering(want.base);
        ASSERT_EQ(got != nullptr, c.protect.has_value()) << c.region;
        if (!got) continue;
        EXPECT_EQ(got->protect, *c.protect) << c.region;
        // Every listed region is reported as committed memory.
        EXPECT_EQ(got->state, mem_commit) << c.region;
        EXPECT_EQ(got->is_writable, (*c.protect & protection::writable_mask) != 0) << c.region;
        EXPECT_EQ(got->is_executable, (*c.protect & protection::executable_mask) != 0) << c.region;
        // A listed region may be larger than the target's region, but it must cover all of it.
        EXPECT_GE(got->base + got->size, want.end()) << c.region;
    }
    // The fixed vsyscall page is excluded from the list.
    EXPECT_EQ(covering(0xffffffffff600000ull), nullptr) << "[vsyscall] is never listed";
    // Each region starts at or after the end of the one before it.
    for (std::size_t i = 1; i < regions.size(); ++i)
        EXPECT_GE(regions[i].base, regions[i - 1].base + regions[i - 1].size);
}

// Private anonymous and file-backed memory are demand-zero; of the private anonymous pages, those
// never written are told.
TEST(LinuxProcessAccess, TellsThePagesOfPrivateAnonymousMemoryThatWereNeverWritten) {
    // The file gives the target a file-backed mapping alongside 1 GiB of private anonymous memory.
    TempDir dir;
    const fs::path file = dir.path() / "data.bin";
    std::ofstream(file, std::ios::binary) << std::string(8192, 'x');
    TargetOptions options;
    options.args = {"--untouched-gib", "1", "--map-file", file.string()};
    TargetProcess target(options);
    const auto regions = access().list_memory_regions(target.pid());
    const auto covering = [&](std::uint64_t address) -> const MemoryRegion* {
        for (const auto& r : regions)
            if (address >= r.base && address - r.base < r.size) return &r;
        return nullptr;
    };
    // All five regions are demand-zero; only the shared read-only and file regions carry a file
    // offset, 0 here.
    for (const auto& [name, file_backed] : {std::pair{"untouched", false}, {"rw", false}, {"rx", false},
                                            {"shared_ro", true}, {"file", true}}) {
        const MemoryRegion* region = covering(target.region(name).base);
        ASSERT_NE(region, nullptr) << name;
        EXPECT_TRUE(region->demand_zero) << name;
        EXPECT_EQ(region->file_offset, file_backed ? std::optional<std::uint64_t>(0) : std::nullopt) << name;
    }

    // Of the first 3 MiB of the reservation, the pages at 1 MiB and 2 MiB were written.
    const TargetRegion untouched = target.region("untouched");
    // Page flags are asked for the first 3 MiB of the reservation: 768 flags, 256 per MiB, at the
    // 4096-byte page size this test uses in its offsets.
    const MemoryRegion& reservation = *covering(untouched.base);
    std::vector<std::uint8_t> pages(3 * 256, 7);
    // Filled with 0xEE, so untouched pages show whether read_touched left them as they were.
    std::vector<std::uint8_t> bytes(3 * 1024 * 1024, 0xEE);
    // The return value counts all 3 MiB as answered, whether the pages were read or skipped.
    ASSERT_EQ(access().read_touched(target.pid(), reservation, untouched.base, bytes, pages), bytes.size());
    for (std::size_t i = 0; i < pages.size(); ++i)
        ASSERT_EQ(pages[i], i == 256 || i == 512 ? 0 : 1) << "page " << i << " of the untouched region";
    for (std::ptrdiff_t page : {256, 512})
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + page * 4096, bytes.begin() + (page + 1) * 4096),
                  target.read(untouched.base + static_cast<std::uint64_t>(page) * 4096, 4096))
            << "page " << page << " is read";
    EXPECT_EQ(bytes[0], 0xEE) << "an untouched page is left as it was";

    // Where every page was written, or the address is not page-aligned, it is one read_into.
    const TargetRegion rw = target.region("rw");
    // rw has 16 pages; each flag must come back 0 because every page was written.
    std::vector<std::uint8_t> written(16, 7);
    std::vector<std::uint8_t> rw_bytes(rw.size);
    ASSERT_EQ(access().read_touched(target.pid(), *covering(rw.base), rw.base, rw_bytes, written), rw.size);
    EXPECT_EQ(written, std::vector<std::uint8_t>(16, 0));
    EXPECT_EQ(rw_bytes, target.read(rw.base, rw.size));
    std::vector<std::uint8_t> few(8);
    // Starting 8 bytes past a page boundary, the call takes the single read_into path, which
    // reports every passed flag, all 768 here, as written.
    ASSERT_EQ(access().read_touched(target.pid(), reservation, untouched.base + 1024 * 1024 + 8, few, pages), 8u);
    EXPECT_EQ(pages, std::vector<std::uint8_t>(pages.size(), 0));
    // None of these calls left a memory access error for the target.
    EXPECT_EQ(access().memory_access_error(target.pid()), std::nullopt);
}

TEST(LinuxProcessAccess, ModulesAreFileMappingsGroupedByPath) {
    // Spaces in the folder and file names check that module names keep the whole file name.
    TempDir dir;
    const fs::path folder = dir.path() / "Game Folder";
    fs::create_directory(folder);
    const fs::path file = folder / "level data.pak";
    // 3 pages and 10 bytes are mapped as 4 pages, which is the 16384 bytes expected as the module
    // size.
    std::ofstream(file, std::ios::binary) << std::string(3 * 4096 + 10, 'x');
    TargetOptions options;
    options.args = {"--map-file", file.string()};
    TargetProcess target(options);

    const auto modules = access().get_modules(target.pid());
    const auto named = [&](const std::string& name) -> const records::ModuleInfo* {
        for (const auto& m : modules)
            if (m.name == name) return &m;
        return nullptr;
    };
    const records::ModuleInfo* data = named("level data.pak");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->base_address, target.region("file").base);
    EXPECT_EQ(data->size, 4u * 4096);
    // The target's executable appears as a module spanning more than one page.
    const records::ModuleInfo* program = named("pv_test_target");
    ASSERT_NE(program, nullptr);
    EXPECT_GT(program->size, 4096u);
    // Modules are sorted by base address with no two at the same base.
    for (std::size_t i = 1; i < modules.size(); ++i)
        EXPECT_LT(modules[i - 1].base_address, modules[i].base_address);
    for (const auto& m : modules) EXPECT_FALSE(m.name.empty());
}

TEST(LinuxProcessAccess, ProcessesAreListedUnderTheirExecutableNames) {
    // The symlink gives the same program a different executable name with a space in it.
    TempDir dir;
    const fs::path link = dir.path() / "My Game.x86_64";
    fs::create_symlink(PV_TEST_TARGET_PATH, link);
    const struct {
        std::string program;
        std::string argv0;
        std::string name;
    } cases[] = {
        {PV_TEST_TARGET_PATH, "C:\\Games\\Baldurs Gate 3\\bin\\bg3.exe", "bg3.exe"},
        {PV_TEST_TARGET_PATH, "Z:\\Pal\\Binaries\\Win64\\Palworld-Win64-Shipping.exe", "Palworld-Win64-Shipping.exe"},
        {link.string(), "", "My Game.x86_64"},
    };
    // Every target stays alive until the process list has been read.
    std::vector<std::unique_ptr<TargetProcess>> targets;
    for (const auto& c : cases) {
        TargetOptions options;
        options.program = c.program;
        options.argv0 = c.argv0;
        // 24 MiB resident in each target gives the lower bound on memory_mb below; the upper bound
        // allows 64 MiB more.
        options.args = {"--resident-mb", "24"};
        targets.push_back(std::make_unique<TargetProcess>(options));
    }
    const auto processes = access().list_processes();
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto it = std::find_if(processes.begin(), processes.end(),
                                     [&](const auto& p) { return p.pid == targets[i]->pid(); });
        ASSERT_NE(it, processes.end()) << cases[i].name;
        EXPECT_EQ(it->name, cases[i].name);
        EXPECT_EQ(it->title, cases[i].name);
        EXPECT_GE(it->memory_mb, 24u) << cases[i].name;
        EXPECT_LT(it->memory_mb, 24u + 64u) << cases[i].name;
    }
    // The list is ordered by memory, largest first.
    for (std::size_t i = 1; i < processes.size(); ++i)
        EXPECT_GE(processes[i - 1].memory_mb, processes[i].memory_mb);
    for (const auto& p : processes) {
        // Every listed process has a pid above 4 and a non-empty name, and kernel threads are
        // excluded.
        EXPECT_GT(p.pid, 4u);
        EXPECT_FALSE(p.name.empty());
        EXPECT_NE(p.name, "kthreadd") << "kernel threads are never listed";
    }
}

TEST(LinuxProcessAccess, AProcessThatIsGoneAnswersNothing) {
    // The slot and pid are kept from the target before it finishes, so the calls below use a pid
    // that is gone and an address that was valid.
    auto ended = std::make_unique<TargetProcess>();
    const std::uint64_t slot = ended->slot("int32");
    const std::uint32_t gone = ended->pid();
    // The target ended with status 0.
    ASSERT_EQ(ended->finish(), 0);
    // Besides the finished target, pids 0, 4194305 and 0xFFFFFFFF are also tried; every call must
    // answer empty, false or none without reporting an error.
    for (const std::uint32_t pid : {gone, 0u, 4194305u, 0xFFFFFFFFu}) {
        EXPECT_TRUE(access().list_memory_regions(pid).empty()) << pid;
        EXPECT_EQ(access().memory_access_error(pid), std::nullopt) << pid << ": a process that is gone is no error";
        std::vector<std::uint8_t> pages(4, 7);
        std::vector<std::uint8_t> bytes(4 * 4096);
        // A page-aligned region is built by hand around the slot and marked demand-zero, so
        // read_touched checks pages instead of reading straight through.
        MemoryRegion region = make_region(slot / 4096 * 4096, bytes.size(), protection::read_write);
        region.demand_zero = true;
        // Nothing is read and every page flag is reset to 0 rather than left at 7.
        EXPECT_EQ(access().read_touched(pid, region, region.base, bytes, pages), 0u) << pid;
        EXPECT_EQ(pages, std::vector<std::uint8_t>(4, 0)) << pid;
        EXPECT_TRUE(access().get_modules(pid).empty()) << pid;
        EXPECT_FALSE(access().read_memory(pid, slot, 4)) << pid;
        EXPECT_FALSE(access().write_memory(pid, slot, le_bytes(1))) << pid;
        EXPECT_FALSE(access().process_identity(pid)) << pid;
        std::vector<std::uint8_t> out(4);
        std::vector<std::uint8_t> ok(1, 7);
        const GatherRange range[] = {{slot, 4}};
        // A gathered read from a gone process must clear its flag.
        access().read_gather(pid, range, out, ok);
        EXPECT_EQ(ok[0], 0) << pid;
    }
    const auto processes = access().list_processes();
    // A process that is gone is not in the process list.
    EXPECT_TRUE(std::none_of(processes.begin(), processes.end(), [&](const auto& p) { return p.pid == gone; }));
}

// Runs `checks` in a child process that has given up root; answers the child's exit status.
int run_without_rights(const std::function<int()>& checks) {
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed before the user, because after setuid the process could no longer
        // change its group; a failure exits with 100.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(checks());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 200 stands for a child that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(LinuxProcessAccess, AProcessThatMayNotBeOpenedAnswersNothing) {
    // Only root can drop its rights to another user, so the test is skipped otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give up its rights";
    TargetProcess target;
    const std::uint32_t pid = target.pid();
    const std::uint64_t slot = target.slot("int32");
    // As root the privilege can be enabled; the child must fail to enable it.
    EXPECT_TRUE(access().enable_debug_privilege());
    // Each failed expectation sets its own bit, so the exit status names every check that went
    // wrong at once.
    const int failures = run_without_rights([&] {
        int failed = 0;
        if (!access().list_memory_regions(pid).empty()) failed |= 1;
        if (access().read_memory(pid, slot, 4)) failed |= 2;
        if (access().write_memory(pid, slot, le_bytes(5))) failed |= 4;
        if (access().enable_debug_privilege()) failed |= 8;
        if (!access().get_modules(pid).empty()) failed |= 32;
        const auto reason = access().memory_access_error(pid);
        // The reason must be the text of EACCES or EPERM, the errors the kernel gives for a
        // process that may not be accessed.
        if (reason != "Permission denied" && reason != "Operation not permitted") failed |= 64;
        const auto processes = access().list_processes();
        // A process that may not be opened is still listed.
        if (std::none_of(processes.begin(), processes.end(), [&](const auto& p) { return p.pid == pid; }))
            failed |= 16;
        return failed;
    });
    EXPECT_EQ(failures, 0) << "bits: 1 regions, 2 read, 4 write, 8 privilege, 16 listing, 32 modules, 64 reason";
    // The refused write in the child left int32 at the target's starting value.
    EXPECT_EQ(target.get("int32"), "786431921");
}

} // namespace
} // namespace pv::memory::testing
