/*
 * Exercises the procfs text parsers on literal strings, with no live process: fields of a stat
 * line, the identity built from it, the name taken from cmdline and comm, the repair of invalid
 * UTF-8, maps lines, and how their permissions and paths are classified. A process name may hold
 * spaces and parentheses, so every stat row counts fields from the last ')' on the line. Lines
 * that are malformed, too short or hold a negative number must give no value rather than a guess.
 */
#include "memory/platform/procfs.hpp"
#include "memory/process.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace pv::memory::procfs {
namespace {

using namespace std::string_literals;

// The bytes each invalid stretch of input is expected to become in valid_utf8 and process_name.
const std::string fffd = "\xEF\xBF\xBD";

TEST(Procfs, StatFlagsAreCountedAfterTheLastParenthesis) {
    // The state is field 3 and the flags field 9, so the flags are the sixth number after the
    // state: in the third row the name's extra ')' is passed over and R 1 2 3 4 5 6 gives 6.
    const struct {
        std::string stat;
        std::optional<std::uint64_t> flags;
    } cases[] = {
        {"1234 (bash) S 1 1234 1234 34816 5678 4194560 912 0 0 0 1 0 0 0 20 0 1 0", 4194560},
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 1 0 0 20 0 1 0 33", 2129984},
        {"77 (a) b (c)) R 1 2 3 4 5 6 7", 6},
        {"77 (Web Content) S 1 2 3 4 5 4194304\n", 4194304},
        {"77 (x) S 1 2", std::nullopt},
        {"77 (x) S 1 2 3 4 5 -6 7", std::nullopt},
        {"no parenthesis here", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(stat_flags(c.stat), c.flags) << c.stat;
    // The kernel-thread bit is set in the second row's flags and clear in the first row's.
    EXPECT_NE(*stat_flags(cases[1].stat) & pf_kthread, 0u);
    EXPECT_EQ(*stat_flags(cases[0].stat) & pf_kthread, 0u);
}

TEST(Procfs, StartTimeIsTheTwentySecondField) {
    // Field 22 is the twentieth token after the last ')': in the second row R is field 3, 1 to 18
    // fill fields 4 to 21, and 55 is taken. One field short, a negative value or a name without
    // parentheses gives none.
    const struct {
        std::string stat;
        std::optional<std::uint64_t> start;
    } cases[] = {
        {"4242 (game) S 1 4242 4242 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 4 0 987654 123456 789 18446744073709551615\n",
         987654},
        {"4242 (a) b) 9 (c) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 55 1", 55},
        {"4242 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", std::nullopt},
        {"4242 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -3", std::nullopt},
        {"4242 x S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(stat_start_time(c.stat), c.start) << c.stat;
}

TEST(Procfs, AProcessHasExitedInStateZOrX) {
    // Only the state letter right after the last ')' counts, so a Z inside the name, or a name
    // that is itself Z, does not mark an exit.
    const struct {
        std::string stat;
        bool exited;
    } cases[] = {
        {"4242 (game) Z 1 4242 4242 0 -1 4228172 31 0 1 0 0 1 0", true},
        {"4242 (game) X 1 4242", true},
        {"4242 (game) S 1 4242 4242 0 -1 4194560", false},
        {"4242 (a) Z b) R 1 2", false},
        {"4242 (Z) R 1", false},
        {"no parenthesis Z", false},
    };
    for (const auto& c : cases) EXPECT_EQ(stat_exited(c.stat), c.exited) << c.stat;
}

// A stat line with the given state, start time (field 22) and start_code (field 26).
std::string stat_line(const std::string& state, std::uint64_t start_time, std::uint64_t start_code) {
    // Fields 4 to 52 hold 100 plus their number, so field 5 reads 105, except the two fields under
    // test; the name holds a space the parsers must step over.
    std::ostringstream line;
    line << "4242 (my game) " << state;
    for (int field = 4; field <= 52; ++field)
        line << ' ' << (field == 22 ? start_time : field == 26 ? start_code : 100u + static_cast<unsigned>(field));
    line << '\n';
    return line.str();
}

TEST(Procfs, TheProcessIdentityChangesWithTheStartTimeTheProgramAndItsExecutable) {
    // The baseline identity: a sleeping process with a fixed start time, code address, device and
    // inode.
    const std::string running = stat_line("S", 987654, 0x55d0a3c00000);
    const auto identity = process_identity(running, 0x800000002, 1234);
    ASSERT_TRUE(identity);
    // The state letter is not part of the identity, so the same process seen running gives an
    // equal value.
    EXPECT_EQ(process_identity(stat_line("R", 987654, 0x55d0a3c00000), 0x800000002, 1234), identity)
        << "the same program in another state";
    // Each row changes exactly one of the four inputs, and each must give a different identity.
    const struct {
        const char* what;
        std::string stat;
        std::uint64_t device, inode;
    } others[] = {
        {"a later start", stat_line("S", 987655, 0x55d0a3c00000), 0x800000002, 1234},
        {"another program's code", stat_line("S", 987654, 0x5612e4a00000), 0x800000002, 1234},
        {"another executable", running, 0x800000002, 1235},
        {"an executable on another device", running, 0x800000003, 1234},
    };
    for (const auto& other : others) {
        const auto changed = process_identity(other.stat, other.device, other.inode);
        ASSERT_TRUE(changed) << other.what;
        EXPECT_NE(*changed, *identity) << other.what;
    }
    // No identity for a process in state Z or X, for a line that stops after field 26, or for a
    // line without a parenthesis.
    const std::string none[] = {
        stat_line("Z", 987654, 0),
        stat_line("X", 987654, 0),
        "4242 (my game) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 1 2 3 4",
        "no parenthesis here",
    };
    for (const auto& stat : none) EXPECT_FALSE(process_identity(stat, 0x800000002, 1234)) << stat;
}

TEST(Procfs, InvalidUtf8BecomesOneReplacementPerMaximalSubpart) {
    // One replacement per maximal invalid subpart: a three-byte sequence cut off before z gives
    // one replacement and then z, a cut-off sequence at the end gives one, while the later rows
    // give one per byte. The NUL in the last row, kept by the s literal, passes through unchanged.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + fffd + "b"},
        {"\x80", fffd},
        {"\xE2\x82z", fffd + "z"},
        {"\xE2\x82", fffd},
        {"\xC0\xAF", fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"\xF0\x9F\x98", fffd},
        {"x\0y"s, "x\0y"s},
    };
    for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

TEST(Procfs, ProcessNameIsTheLastComponentOfTheFirstArgument) {
    // The name is the last component of the first NUL-separated argument, split at '/' or '\\'
    // alike, with spaces kept; without any NUL the whole cmdline is that argument, colon included.
    // When that component is empty (empty cmdline, trailing slash, empty first argument) comm is
    // used with its newline dropped. The third row shows cmdline winning over a comm that is cut
    // short.
    const struct {
        std::string cmdline;
        std::string comm;
        std::string name;
    } cases[] = {
        {"/usr/bin/bash\0-l\0"s, "bash\n", "bash"},
        {"C:\\Games\\bg3.exe\0"s, "bg3.exe\n", "bg3.exe"},
        {"Z:\\home\\u\\Pal\\Binaries\\Win64\\Palworld-Win64-Shipping.exe\0-x\0"s, "Palworld-Win64-\n",
         "Palworld-Win64-Shipping.exe"},
        {"C:/Games\\sub/game.exe\0"s, "game.exe\n", "game.exe"},
        {"/opt/My Games/run game\0"s, "run game\n", "run game"},
        {"nginx: worker process", "nginx\n", "nginx: worker process"},
        {"", "kworker/0:1\n", "kworker/0:1"},
        {"/usr/bin/\0"s, "odd\n", "odd"},
        {"\0-x\0"s, "blank\n", "blank"},
        {"/opt/g\xFFme\0"s, "g\n", "g" + fffd + "me"},
        {"", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(process_name(c.cmdline, c.comm), c.name) << c.name;
}

TEST(Procfs, MapsLinesKeepPathsWithBlanks) {
    // Device packs the major number above bit 32 and the minor below, so 103:02 becomes
    // 0x103'00000002.
    struct Expected {
        std::uint64_t start, end;
        std::string perms, path;
        std::uint64_t offset, device, inode;
    };
    // The path is all text after the inode with leading blanks and the trailing newline dropped,
    // so blanks and a ' (deleted)' suffix inside it stay. Rows are rejected when end is below
    // start, a number is not hex, the dash or a device colon is missing, the permissions are not
    // four letters, or the inode is absent.
    const struct {
        std::string line;
        std::optional<Expected> expected;
    } cases[] = {
        {"7f0000000000-7f0000010000 rw-p 00000000 00:00 0 ",
         Expected{0x7f0000000000, 0x7f0000010000, "rw-p", "", 0, 0, 0}},
        {"00400000-00452000 r-xp 00000000 08:02 173521      /usr/bin/dbus-daemon",
         Expected{0x400000, 0x452000, "r-xp", "/usr/bin/dbus-daemon", 0, 0x8'00000002, 173521}},
        {"7f1-7f2 r--p 0001a000 103:02 9  /home/u/My Games/Game Data/lib foo.so\n",
         Expected{0x7f1, 0x7f2, "r--p", "/home/u/My Games/Game Data/lib foo.so", 0x1a000, 0x103'00000002, 9}},
        {"7f1-7f2 rw-s 00000000 00:01 1034 /dev/zero (deleted)",
         Expected{0x7f1, 0x7f2, "rw-s", "/dev/zero (deleted)", 0, 1, 1034}},
        {"ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]",
         Expected{0xffffffffff600000, 0xffffffffff601000, "--xp", "[vsyscall]", 0, 0, 0}},
        {"7f2-7f1 r--p 00000000 00:00 0", std::nullopt},
        {"7f1-7g2 r--p 00000000 00:00 0", std::nullopt},
        {"7f1 r--p 00000000 00:00 0", std::nullopt},
        {"7f1-7f2 r-- 00000000 00:00 0", std::nullopt},
        {"7f1-7f2 r--p 00000000 0000 0", std::nullopt},
        {"7f1-7f2 r--p 00000000 0g:00 0", std::nullopt},
        {"7f1-7f2 r--p 00000000 00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_maps_line(c.line);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.line;
        if (!parsed) continue;
        EXPECT_EQ(parsed->start, c.expected->start) << c.line;
        EXPECT_EQ(parsed->end, c.expected->end) << c.line;
        EXPECT_EQ(parsed->perms, c.expected->perms) << c.line;
        EXPECT_EQ(parsed->path, c.expected->path) << c.line;
        EXPECT_EQ(parsed->offset, c.expected->offset) << c.line;
        EXPECT_EQ(parsed->device, c.expected->device) << c.line;
        EXPECT_EQ(parsed->inode, c.expected->inode) << c.line;
    }
    // parse_maps skips lines it cannot parse: three lines in, two out, in input order.
    const auto lines = parse_maps(cases[0].line + "\nnot a line\n" + cases[2].line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].path, "/home/u/My Games/Game Data/lib foo.so");
}

// Private anonymous memory is demand-zero by itself; behind the other memory that may hold
// pages of zeros without backing lies a file, whose holes are those pages.
TEST(Procfs, TellsPrivateAnonymousAndFileBackedMemory) {
    // Private anonymous rows are private mappings on device 00:00 with inode 0, unnamed or named
    // in brackets such as [heap] or [anon:...]. Shared memory, /dev/zero, memfd, System V segments
    // and deleted files count as file-backed, while [vvar] and [vdso] count as neither.
    const struct {
        std::string line;
        bool private_anonymous;
        bool file_backed;
    } cases[] = {
        {"7f0000000000-7f0000010000 rw-p 00000000 00:00 0 ", true, false},
        {"55d0a000-55d0b000 rw-p 00000000 00:00 0                          [heap]", true, false},
        {"7ffc0000-7ffc1000 rw-p 00000000 00:00 0                          [stack]", true, false},
        {"7f10000-7f20000 rw-p 00000000 00:00 0                            [anon:v8 heap]", true, false},
        {"7f10000-7f20000 rwxp 00000000 00:00 0 ", true, false},
        {"7f10000-7f20000 rw-s 00000000 00:01 1034                         /dev/zero (deleted)", false, true},
        {"7f10000-7f20000 rw-p 00000000 00:05 1034                         /dev/zero", false, true},
        {"7f10000-7f20000 rw-p 0001a000 103:02 9                           /usr/lib/libgame.so", false, true},
        {"7f10000-7f20000 rw-s 00000000 00:01 5                            /memfd:pool (deleted)", false, true},
        {"7f10000-7f20000 rw-s 00000000 00:01 5                            [anon_shmem:pool]", false, true},
        {"7f10000-7f20000 rw-s 00000000 00:01 5                            /SYSV00000000 (deleted)", false, true},
        {"7f10000-7f20000 rw-p 00000000 103:02 9                           /home/u/My Games/save (deleted)", false, true},
        {"7ffd000-7ffd2000 r--p 00000000 00:00 0                           [vvar]", false, false},
        {"7ffd000-7ffd2000 r-xp 00000000 00:00 0                           [vdso]", false, false},
    };
    for (const auto& c : cases) {
        const MapsLine line = *parse_maps_line(c.line);
        EXPECT_EQ(is_private_anonymous(line), c.private_anonymous) << c.line;
        EXPECT_EQ(is_file_backed(line), c.file_backed) << c.line;
    }
}

TEST(Procfs, PermissionLettersMapToProtectionWords) {
    // Write access decides before read does, so -w-p gives the same word as rw-p, and the p or s
    // flag changes nothing; with none of r, w, x the word is 0x01, the only one in this table that
    // falls in excluded_mask.
    const struct {
        const char* perms;
        std::uint32_t protect;
        bool writable, executable, excluded;
    } cases[] = {
        {"r--p", 0x02, false, false, false}, {"rw-p", 0x04, true, false, false},
        {"-w-p", 0x04, true, false, false},  {"r-xp", 0x20, false, true, false},
        {"rwxp", 0x40, true, true, false},   {"-wxs", 0x40, true, true, false},
        {"--xp", 0x10, false, true, false},  {"---p", 0x01, false, false, true},
        {"rw-s", 0x04, true, false, false},  {"", 0x01, false, false, true},
    };
    for (const auto& c : cases) {
        const std::uint32_t protect = protection_from_perms(c.perms);
        EXPECT_EQ(protect, c.protect) << c.perms;
        // make_region derives is_writable and is_executable from the word alone, so the flags
        // follow the letters through it.
        const MemoryRegion region = make_region(0x1000, 0x1000, protect);
        EXPECT_EQ(region.is_writable, c.writable) << c.perms;
        EXPECT_EQ(region.is_executable, c.executable) << c.perms;
        EXPECT_EQ((protect & protection::excluded_mask) != 0, c.excluded) << c.perms;
    }
}

TEST(Procfs, DeviceMappingsAndModulesAreToldApart) {
    // Paths are judged by their text alone: a /dev path that does not exist still counts as a
    // device, /dev/zero with or without ' (deleted)' is neither, and /dev/shm files are modules.
    // System V and memfd segments, bracketed names other than [vsyscall], and the empty path are
    // neither.
    const struct {
        const char* path;
        bool device, module;
    } cases[] = {
        {"/dev/null", true, false},
        {"/dev/no-such-device-here", true, false},
        {"[vsyscall]", true, false},
        {"/dev/zero", false, false},
        {"/dev/zero (deleted)", false, false},
        {"/dev/shm/game-buffer", false, true},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", false, true},
        {"/home/u/My Games/engine.so (deleted)", false, true},
        {"/SYSV00000000 (deleted)", false, false},
        {"/memfd:wayland-shm (deleted)", false, false},
        {"[heap]", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_device_mapping(c.path), c.device) << c.path;
        EXPECT_EQ(is_module_mapping(c.path), c.module) << c.path;
    }
}

} // namespace
} // namespace pv::memory::procfs
