// Readers for the text of /proc/PID files, kept apart from the system calls so they can be tested.
#pragma once

#include "records/utf8.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory::procfs {

// The kernel-thread bit of the flags field in /proc/PID/stat.
inline constexpr std::uint64_t pf_kthread = 0x00200000;

// The flags field (the ninth) of a /proc/PID/stat line; counted after the last ")", since the
// command name before it may hold blanks and parentheses. None when the line is malformed.
std::optional<std::uint64_t> stat_flags(std::string_view stat);

// Whether the state (the third field) of a /proc/PID/stat line, counted after the last ")" as
// stat_flags is, tells a process that has ended: Z (zombie) or X (dead).
bool stat_exited(std::string_view stat);

// The start time (the 22nd field, in clock ticks after boot) of a /proc/PID/stat line, counted
// after the last ")" as stat_flags is. None when the line is malformed.
std::optional<std::uint64_t> stat_start_time(std::string_view stat);

// Which program runs as the process of a /proc/PID/stat line: its start time mixed with the
// fields that running another program sets anew (where its code, data, heap and stack begin and
// end) and with the device and inode of its executable. None when the line is malformed or the
// process has ended (state Z or X: its memory is gone, even while its parent has not collected
// it).
std::optional<std::uint64_t> process_identity(std::string_view stat, std::uint64_t exe_device,
                                              std::uint64_t exe_inode);

// `bytes` with every ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal subpart).
using records::valid_utf8;

// The name a process is listed under: the last component of the first NUL-separated argument
// of `cmdline`, split at both "/" and "\", else `comm` without its trailing newline. Bytes that
// are not UTF-8 become U+FFFD. May be empty.
std::string process_name(std::string_view cmdline, std::string_view comm);

// One line of /proc/PID/maps.
struct MapsLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string perms; // four letters, such as "rw-p"
    std::uint64_t offset = 0; // where `start` lies in the mapped file, in bytes
    std::uint64_t device = 0; // the file's device: major number << 32 | minor number
    std::uint64_t inode = 0;
    std::string path;  // may hold blanks and end in " (deleted)"; empty for anonymous memory
};

// None when the line does not have the kernel's shape.
std::optional<MapsLine> parse_maps_line(std::string_view line);

// Every well-formed line of a maps text, in the order given.
std::vector<MapsLine> parse_maps(std::string_view text);

// The page-protection word for the permission letters: r-- 0x02, rw- and -w- 0x04, r-x 0x20,
// rwx and -wx 0x40, --x 0x10, --- 0x01.
std::uint32_t protection_from_perms(std::string_view perms);

// Whether the mapping is private anonymous memory ("p" and no file: no path, [heap], [stack] or a
// name given with [anon:...]), whose pages read as zeros until the process writes them. Other
// mappings, the kernel's own ([vdso], [vvar]) and /dev/zero included, are not.
bool is_private_anonymous(const MapsLine& line);

// Whether a file lies behind the mapping: a mapped file (deleted or not) or shared memory, which
// the kernel keeps in a file of its own (/dev/zero (deleted), /memfd:..., /SYSV..., or a named
// [anon_shmem:...]). Its pages over holes of the file read as zeros.
bool is_file_backed(const MapsLine& line);

// `path` without a trailing " (deleted)".
std::string_view without_deleted(std::string_view path);

// Whether the mapping must never be read or written: a character or block device (other than
// /dev/zero, also when shown as deleted) or [vsyscall]. Reading a device mapping can hang or have
// side effects. Only paths under /dev/ are looked up with stat(); one that cannot be looked up
// counts as a device, except /dev/shm/ files, which are ordinary memory.
bool is_device_mapping(std::string_view path);

// Whether the mapping is of a file that counts as a module: an absolute path that is not a
// device and not anonymous shared memory shown under a file name (/SYSV..., /memfd:...).
bool is_module_mapping(std::string_view path);

} // namespace pv::memory::procfs
