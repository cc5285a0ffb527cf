/*
 * Parses text read from /proc (stat lines, maps lines, command lines) and judges mapped paths.
 * Stat fields are found after the last ")" so a name holding spaces or parentheses cannot shift
 * them. process_identity hashes the start time, the executable's device and inode and the exec-set
 * stat fields into one number. parse_maps feeds each maps line to the path and permission
 * predicates below.
 */
#include "memory/platform/procfs.hpp"

#include "memory/process.hpp"

#include <sys/stat.h>

#include <charconv>

namespace pv::memory::procfs {
namespace {

constexpr std::string_view deleted_suffix = " (deleted)";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void skip_blanks(std::string_view& text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
}

// Skips leading blanks and returns the next run of non-blanks, removing both from `text`. At the
// end it returns empty, so a missing field reads as an empty word.
std::string_view take_word(std::string_view& text) {
    skip_blanks(text);
    std::size_t n = 0;
    while (n < text.size() && !is_blank(text[n])) ++n;
    std::string_view word = text.substr(0, n);
    text.remove_prefix(n);
    return word;
}

template <typename T>
bool parse_number(std::string_view text, T& out, int base) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // The whole text must be consumed: "1a" in base 10 stops at 'a' and fails, and so do an empty
    // text and a value that overflows T.
    return error == std::errc{} && end == text.data() + text.size();
}

// The field `number` (1-based, as proc(5) counts) of a stat line; the fields from the third
// (state) on are counted after the last ")". Empty when the line has no such field.
std::string_view stat_word(std::string_view stat, int number) {
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return {};
    std::string_view rest = stat.substr(close + 1);
    std::string_view word;
    // Counting starts at 3 because the pid and the name lie before the last ")". For number 3 one
    // word is taken, the state, and a number below 3 returns empty.
    for (int i = 3; i <= number; ++i) word = take_word(rest);
    return word;
}

// The decimal field `number` of a stat line, as stat_word counts.
std::optional<std::uint64_t> stat_field(std::string_view stat, int number) {
    std::uint64_t value = 0;
    if (!parse_number(stat_word(stat, number), value, 10)) return std::nullopt;
    return value;
}

// Adds value into hash, then scrambles the bits with xor-shifts and multiplications. The result
// depends on the order of calls.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    std::uint64_t x = hash ^ (value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2));
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Fields of a stat line that running another program sets anew: start_code, end_code,
// start_stack, start_data, end_data, start_brk. They read as 0 to a reader without the right to
// look into the process, which leaves the start time and the executable to tell programs apart.
constexpr int exec_fields[] = {26, 27, 28, 45, 46, 47};

} // namespace

std::optional<std::uint64_t> stat_flags(std::string_view stat) { return stat_field(stat, 9); }

std::optional<std::uint64_t> stat_start_time(std::string_view stat) { return stat_field(stat, 22); }

bool stat_exited(std::string_view stat) {
    const std::string_view state = stat_word(stat, 3);
    return state == "Z" || state == "X";
}

std::optional<std::uint64_t> process_identity(std::string_view stat, std::uint64_t exe_device,
                                              std::uint64_t exe_inode) {
    // A line without a state field, or a zombie or dead process, gets no identity. Any missing or
    // non-numeric exec field also yields none rather than a partial hash.
    if (stat_word(stat, 3).empty() || stat_exited(stat)) return std::nullopt;
    const auto start_time = stat_start_time(stat);
    if (!start_time) return std::nullopt;
    std::uint64_t identity = mix(mix(*start_time, exe_device), exe_inode);
    for (const int number : exec_fields) {
        const auto field = stat_field(stat, number);
        if (!field) return std::nullopt;
        identity = mix(identity, *field);
    }
    return identity;
}

std::string process_name(std::string_view cmdline, std::string_view comm) {
    // Takes the text before the first NUL (the first argument) and drops everything up to its last
    // slash or backslash. If nothing is left, comm without its trailing newline is used.
    std::string_view first = cmdline.substr(0, cmdline.find('\0'));
    const auto separator = first.find_last_of("/\\");
    if (separator != std::string_view::npos) first.remove_prefix(separator + 1);
    if (first.empty()) {
        first = comm;
        if (!first.empty() && first.back() == '\n') first.remove_suffix(1);
    }
    return valid_utf8(first);
}

std::optional<MapsLine> parse_maps_line(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    std::string_view rest = line;
    const std::string_view range = take_word(rest);
    const std::string_view perms = take_word(rest);
    const std::string_view offset = take_word(rest);
    const std::string_view device = take_word(rest);
    const std::string_view inode = take_word(rest);
    const auto dash = range.find('-');
    const auto colon = device.find(':');
    MapsLine out;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    // Any missing or malformed leading field, an end below the start, or perms not exactly four
    // characters drops the line. Whatever follows the inode, blanks skipped, becomes the possibly
    // empty path.
    if (dash == std::string_view::npos || !parse_number(range.substr(0, dash), out.start, 16) ||
        !parse_number(range.substr(dash + 1), out.end, 16) || out.end < out.start ||
        perms.size() != 4 || !parse_number(offset, out.offset, 16) || colon == std::string_view::npos ||
        !parse_number(device.substr(0, colon), major, 16) || !parse_number(device.substr(colon + 1), minor, 16) ||
        !parse_number(inode, out.inode, 10))
        return std::nullopt;
    // Major goes in the high 32 bits and minor in the low, so 08:01 becomes 0x800000001.
    out.device = std::uint64_t{major} << 32 | minor;
    out.perms = perms;
    skip_blanks(rest);
    out.path = rest;
    return out;
}

std::vector<MapsLine> parse_maps(std::string_view text) {
    std::vector<MapsLine> lines;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // Unparsable lines are skipped, and a last line with no newline is still read.
        if (auto parsed = parse_maps_line(line)) lines.push_back(std::move(*parsed));
        if (newline == std::string_view::npos) break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

std::uint32_t protection_from_perms(std::string_view perms) {
    if (perms.size() < 3) return protection::no_access;
    const bool r = perms[0] == 'r';
    const bool w = perms[1] == 'w';
    const bool x = perms[2] == 'x';
    // Write wins: both "-w-p" and "rw-p" give read_write. Read is told apart only for execute and
    // for plain mappings.
    if (w) return x ? protection::execute_read_write : protection::read_write;
    if (x) return r ? protection::execute_read : protection::execute;
    return r ? protection::read_only : protection::no_access;
}

bool is_private_anonymous(const MapsLine& line) {
    if (line.perms.size() != 4 || line.perms[3] != 'p') return false;
    const std::string_view path = line.path;
    return path.empty() || path == "[heap]" || path.starts_with("[stack") || path.starts_with("[anon:");
}

bool is_file_backed(const MapsLine& line) {
    return line.path.starts_with('/') || line.path.starts_with("[anon_shmem:");
}

std::string_view without_deleted(std::string_view path) {
    if (path.ends_with(deleted_suffix)) path.remove_suffix(deleted_suffix.size());
    return path;
}

bool is_device_mapping(std::string_view path) {
    if (path == "[vsyscall]") return true;
    const std::string_view file = without_deleted(path);
    // /dev/zero and files under /dev/shm are ordinary memory. Any other /dev path counts as a
    // device unless stat shows it is neither a character nor a block device, and a path stat
    // cannot reach counts as a device too.
    if (!file.starts_with("/dev/") || file == "/dev/zero" || file.starts_with("/dev/shm/"))
        return false;
    struct stat info {};
    if (stat(std::string(file).c_str(), &info) != 0) return true;
    return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode);
}

bool is_module_mapping(std::string_view path) {
    if (!path.starts_with('/')) return false;
    const std::string_view file = without_deleted(path);
    // /dev/zero, /SYSV and /memfd: paths are no modules. The device check is given the full path,
    // which it strips of " (deleted)" itself.
    if (file == "/dev/zero" || file.starts_with("/SYSV") || file.starts_with("/memfd:"))
        return false;
    return !is_device_mapping(path);
}

} // namespace pv::memory::procfs
