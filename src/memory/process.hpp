// Access to other processes: listing, region walks, reads and writes, behind one small interface.
#pragma once

#include "records/records.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pv::memory {

// Page-protection bits. Every platform reports region protection in these words,
// so the writable and executable tests below mean the same everywhere.
namespace protection {
inline constexpr std::uint32_t no_access = 0x001;
inline constexpr std::uint32_t read_only = 0x002;
inline constexpr std::uint32_t read_write = 0x004;
inline constexpr std::uint32_t write_copy = 0x008;
inline constexpr std::uint32_t execute = 0x010;
inline constexpr std::uint32_t execute_read = 0x020;
inline constexpr std::uint32_t execute_read_write = 0x040;
inline constexpr std::uint32_t execute_write_copy = 0x080;
inline constexpr std::uint32_t guard = 0x100;

inline constexpr std::uint32_t excluded_mask = 0x101;
inline constexpr std::uint32_t access_mask = 0xFE;
inline constexpr std::uint32_t writable_mask = 0xCC;
inline constexpr std::uint32_t executable_mask = 0xF0;
} // namespace protection

inline constexpr std::uint32_t mem_commit = 0x1000;

// Reads go to the target in pieces of this size; a piece is kept whole or not at all.
inline constexpr std::size_t read_piece_size = 64 * 1024;

// The largest single read_memory answers; larger requests answer none.
inline constexpr std::uint64_t max_read_size = 16ull * 1024 * 1024;

// The unit in which read_touched tells the pages it left out.
inline constexpr std::uint64_t untouched_page_size = 4096;

struct MemoryRegion {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint32_t state = 0;
    std::uint32_t protect = 0;
    bool is_writable = false;
    bool is_executable = false;
    // Demand-zero memory: some pages hold zeros without being backed by memory, and
    // read_touched leaves them out. In private anonymous memory these are the pages the process
    // never wrote; in memory backed by a file they lie over holes of the file.
    bool demand_zero = false;
    // For memory backed by a file (shared memory included): where `base` lies in that file.
    std::optional<std::uint64_t> file_offset = std::nullopt;
};

// Builds a region with both flags derived from its protection word.
constexpr MemoryRegion make_region(std::uint64_t base, std::uint64_t size, std::uint32_t protect,
                                   std::uint32_t state = mem_commit) {
    return {base, size, state, protect, (protect & protection::writable_mask) != 0,
            (protect & protection::executable_mask) != 0};
}

// One range of a gather read.
struct GatherRange {
    std::uint64_t address = 0;
    std::uint32_t size = 0;
};

using Bytes = std::vector<std::uint8_t>;

// What lies behind one address of a process, as far as the platform can tell: the same value
// later means that the address still lies in memory of the same kind with the same backing (the
// same file at the same place in it, the same shared memory). A mapping that grows or shrinks
// around the address keeps its value; a new one put in its place has another, except where the
// platform cannot tell the two apart (private memory replaced by private memory). Only equality
// means anything; each platform fills the words in its own way.
struct MappingIdentity {
    std::array<std::uint64_t, 4> words{};
    friend bool operator==(const MappingIdentity&, const MappingIdentity&) = default;
};

// One range of a batched write: the bytes to put at `address`. With `mapping`, the range is
// written only while all of it lies in memory of that identity (as seen from `address`).
struct WriteRange {
    std::uint64_t address = 0;
    std::span<const std::uint8_t> bytes;
    const MappingIdentity* mapping = nullptr;
};

// The flag write_ranges sets for a range that was not written because the memory at it is no
// longer of the mapping the range names (or nothing is mapped there any more).
inline constexpr std::uint8_t mapping_changed = 2;

// The operations on other processes. Each call opens what it needs and closes it before it
// returns; no state is kept between calls, so every method may run on any thread at once.
class ProcessAccess {
public:
    virtual ~ProcessAccess() = default;

    // Running processes, largest working set first (stable). Never fails: an empty list at worst.
    virtual std::vector<records::ProcessInfo> list_processes() const = 0;

    // Modules of `pid`; empty when the process cannot be opened.
    virtual std::vector<records::ModuleInfo> get_modules(std::uint32_t pid) const = 0;

    // Committed, accessible regions of `pid` in ascending address order; empty when the
    // process cannot be read.
    virtual std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const = 0;

    // Reads up to out.size() bytes at `address` into `out`, piece by piece (read_piece_size,
    // counted from `address`), stopping at the first piece that is not read whole.
    // Answers how many bytes were read: always a multiple of read_piece_size unless it is
    // out.size(). Never allocates.
    virtual std::size_t read_into(std::uint32_t pid, std::uint64_t address,
                                  std::span<std::uint8_t> out) const = 0;

    // Reads every range into `out`, back to back in the order given (out.size() must be the
    // sum of the range sizes and ok.size() the number of ranges, else every ok[i] is 0).
    // ok[i] is set to 1 when range i was read whole, else 0 (always 0 for a size of 0); a
    // failed range leaves its bytes unspecified and does not affect the others. For a range
    // of at most read_piece_size, ok[i] is 1 exactly when read_memory would answer all of it.
    virtual void read_gather(std::uint32_t pid, std::span<const GatherRange> ranges,
                             std::span<std::uint8_t> out, std::span<std::uint8_t> ok) const = 0;

    // Writes all of `bytes` at `address`, through read-only protection where the platform
    // allows; true only when every byte was written.
    virtual bool write_memory(std::uint32_t pid, std::uint64_t address,
                              std::span<const std::uint8_t> bytes) const = 0;

    // Which program runs as `pid` now: a number that differs between two processes that held the
    // same pid one after the other, and, where the platform lets a process run another program
    // under its pid, before and after it did. None when no process has that pid, it has ended
    // (also while its parent has not yet collected it) or it cannot be asked.
    virtual std::optional<std::uint64_t> process_identity(std::uint32_t pid) const = 0;

    // The identity of the memory at `address` of `pid`; none when nothing is mapped there or the
    // process cannot be asked.
    virtual std::optional<MappingIdentity> mapping_identity(std::uint32_t pid, std::uint64_t address) const = 0;

    // Writes every range as write_memory would, checking the process's mappings once for all
    // of them. ok[i] is set to 1 when range i was written whole, to mapping_changed when it
    // names a mapping that its memory is no longer of (nothing is written then), else 0; when
    // ok.size() is not ranges.size(), nothing is written and every ok[i] is 0.
    virtual void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                              std::span<std::uint8_t> ok) const = 0;

    // Asks for the right to open other users' processes; answers whether the request itself
    // went through (not whether the right was granted).
    virtual bool enable_debug_privilege() const = 0;

    // Reads `out` from `address`, which lies in `region`, as read_into does, but leaves out the
    // pages of a demand_zero region that hold zeros without being backed: reading them would make
    // the system allocate them. These are the pages the process never wrote, and in memory backed
    // by a file, only those of them over holes of the file. Such a page is not read (its bytes in
    // `out` are left as they were) and has untouched[i] = 1, counting pages of untouched_page_size
    // bytes from `address` (a multiple of untouched_page_size; untouched.size() pages must cover
    // `out`). When a page is left out, every other page was read and the answer is out.size().
    // Where this cannot be told, or a page that is backed cannot be read, every entry is 0 and
    // the answer is that of read_into.
    virtual std::size_t read_touched(std::uint32_t pid, const MemoryRegion& region, std::uint64_t address,
                                     std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const;

    // Why the memory of `pid` cannot be read, in the system's words ("Operation not
    // permitted"); none when it can be read or when no process `pid` exists.
    virtual std::optional<std::string> memory_access_error(std::uint32_t pid) const;

    // Whether `pid` is a process that has ended but is still there because its parent has not
    // collected it yet: it has no memory any more. False for a running process and for a pid
    // that names none.
    virtual bool has_exited(std::uint32_t pid) const;

    // The bytes read (1 to size), or none when nothing could be read, size is 0, or size
    // exceeds max_read_size.
    std::optional<Bytes> read_memory(std::uint32_t pid, std::uint64_t address,
                                     std::uint64_t size) const;
};

// The first step of every read_gather: clears every ok flag and answers whether `out` and `ok`
// have the sizes the ranges call for (when they have not, nothing is to be read).
bool start_gather(std::span<const GatherRange> ranges, std::span<const std::uint8_t> out,
                  std::span<std::uint8_t> ok);

// The error text of a scan that found nothing in `pid` because none of its memory can be read:
// "Cannot read the memory of process {pid}: {reason}". None when the memory can be read (the
// scan's empty answer stands) or when no process `pid` exists.
std::optional<std::string> unreadable_memory_error(const ProcessAccess& access, std::uint32_t pid);

// One scan of the whole memory of a process, which must see that process from start to end to
// answer. Made just before the scan, it takes the process's identity.
class ScannedProcess {
public:
    ScannedProcess(const ProcessAccess& access, std::uint32_t pid);

    // Before the scan: "Cannot read the memory of process {pid}: the process has exited" when the
    // process has ended but is still there; none otherwise.
    std::optional<std::string> exited_error() const;

    // After the scan: "Cannot read the memory of process {pid}: the process ended during the
    // scan" when the process ended, or another took its pid, while the scan ran (the scan read
    // only part of it); otherwise, when the scan found nothing, unreadable_memory_error; none when
    // the scan's answer stands.
    std::optional<std::string> error_after(bool found_nothing) const;

private:
    const ProcessAccess& access_;
    std::uint32_t pid_;
    std::optional<std::uint64_t> identity_;
};

// The implementation for the platform this program was built for.
const ProcessAccess& system_process_access();

} // namespace pv::memory
