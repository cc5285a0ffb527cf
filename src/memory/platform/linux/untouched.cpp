// Reads on Linux that leave out the pages a process never wrote: /proc/PID/pagemap, and the
// holes of the files behind file-backed memory.
#include "memory/platform/linux/access.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace pv::memory {
namespace {

std::uint64_t system_page_size() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

// The most iovecs one process_vm_readv takes.
constexpr std::size_t max_iovecs = 1024;

// Sets untouched[i] for the pages of untouched_page_size bytes from `address` that the
// process never wrote (in private anonymous memory): neither present nor swapped out in
// /proc/PID/pagemap. False when that cannot be read.
bool find_untouched(std::uint32_t pid, std::uint64_t address, std::span<std::uint8_t> untouched) {
    static const std::uint64_t page = system_page_size();
    if (page == 0 || address % untouched_page_size != 0) return false;
    const std::uint64_t last_byte = address + untouched.size() * untouched_page_size - 1;
    if (last_byte < address) return false;
    const std::uint64_t first_page = address / page;
    const auto count = static_cast<std::size_t>(last_byte / page - first_page + 1);
    thread_local std::vector<std::uint64_t> entries;
    entries.resize(count);
    const UniqueFd map = open_file(proc_path(pid, "pagemap"), O_RDONLY);
    if (!map) return false;
    auto* into = reinterpret_cast<std::uint8_t*>(entries.data());
    const std::size_t want = count * sizeof(std::uint64_t);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(map.get(), into + got, want - got,
                                  static_cast<off_t>(first_page * sizeof(std::uint64_t) + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    constexpr std::uint64_t present = std::uint64_t{1} << 63;
    constexpr std::uint64_t swapped = std::uint64_t{1} << 62;
    for (std::size_t i = 0; i < untouched.size(); ++i) {
        const std::uint64_t entry = entries[(address + i * untouched_page_size) / page - first_page];
        untouched[i] = (entry & (present | swapped)) == 0 ? 1 : 0;
    }
    return true;
}

// Where `file` holds no data from `offset` on: the end of that hole (at most the end of the
// file), `offset` itself when data starts there, or none when the file cannot tell.
std::optional<std::uint64_t> hole_end(const UniqueFd& file, std::uint64_t offset, std::uint64_t file_size) {
    const off_t data = ::lseek(file.get(), static_cast<off_t>(offset), SEEK_DATA);
    // ENXIO: no data from `offset` to the end of the file.
    if (data < 0) return errno == ENXIO ? std::optional(file_size) : std::nullopt;
    if (static_cast<std::uint64_t>(data) < offset) return std::nullopt;
    return std::min(static_cast<std::uint64_t>(data), file_size);
}

// Where the data that starts at `offset` in the file ends (the next hole, or the end of the file).
std::optional<std::uint64_t> data_end(const UniqueFd& file, std::uint64_t offset) {
    const off_t hole = ::lseek(file.get(), static_cast<off_t>(offset), SEEK_HOLE);
    if (hole < 0 || static_cast<std::uint64_t>(hole) <= offset) return std::nullopt;
    return static_cast<std::uint64_t>(hole);
}

// Of the pages marked in `untouched` (pages of untouched_page_size bytes from `address`, in the
// file-backed `region`), keeps only those over holes of the file: the others hold the file's
// data. The file is opened through /proc/PID/map_files, which takes the rights to read the
// process and CAP_SYS_ADMIN (or CAP_CHECKPOINT_RESTORE). A page from the end of the file on is no
// hole: reading it fails as the process's own access would. False when the file cannot be opened
// or asked for its holes.
bool keep_file_holes(std::uint32_t pid, const MemoryRegion& region, std::uint64_t address,
                     std::span<std::uint8_t> untouched) {
    const std::uint64_t length = untouched.size() * untouched_page_size;
    if (!region.file_offset || address < region.base || address - region.base > region.size ||
        length > region.size - (address - region.base))
        return false;
    std::array<char, 48> name{};
    std::snprintf(name.data(), name.size(), "map_files/%llx-%llx", static_cast<unsigned long long>(region.base),
                  static_cast<unsigned long long>(region.base + region.size));
    const UniqueFd file = open_file(proc_path(pid, name.data()), O_RDONLY);
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const auto file_size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t first = *region.file_offset + (address - region.base);

    std::size_t page = 0;
    while (page < untouched.size()) {
        const std::uint64_t at = first + page * untouched_page_size;
        if (at >= file_size) break;
        const auto hole_stop = hole_end(file, at, file_size);
        if (!hole_stop) return false;
        // A page lies over the hole when its bytes before the end of the file all do.
        while (page < untouched.size() && first + page * untouched_page_size < file_size &&
               std::min(first + (page + 1) * untouched_page_size, file_size) <= *hole_stop)
            ++page;
        if (page == untouched.size() || first + page * untouched_page_size >= file_size) break;
        const auto data_stop = data_end(file, std::max(*hole_stop, first + page * untouched_page_size));
        if (!data_stop) return false;
        for (; page < untouched.size() && first + page * untouched_page_size < *data_stop; ++page) untouched[page] = 0;
    }
    std::fill(untouched.begin() + static_cast<std::ptrdiff_t>(page), untouched.end(), std::uint8_t{0});
    return true;
}

} // namespace

// The untouched pages come from /proc/PID/pagemap (one 8-byte entry per page, read in one
// call; readable with the same rights as the memory): a page that is neither present nor
// swapped out is not the process's own. In private anonymous memory it was never written; in
// file-backed memory it holds the file's bytes, zeros where the file has a hole. The other
// pages are then read in one process_vm_readv, each run of them into its own place in `out`.
std::size_t LinuxProcessAccess::read_touched(std::uint32_t pid, const MemoryRegion& region, std::uint64_t address,
                                             std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const {
    std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
    const std::size_t pages = (out.size() + untouched_page_size - 1) / untouched_page_size;
    const auto marked = untouched.first(std::min(pages, untouched.size()));
    if (pages == 0 || untouched.size() < pages || !find_untouched(pid, address, marked) ||
        (region.file_offset && std::find(marked.begin(), marked.end(), 1) != marked.end() &&
         !keep_file_holes(pid, region, address, marked))) {
        std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
        return read_into(pid, address, out);
    }

    thread_local std::vector<iovec> local;
    thread_local std::vector<iovec> remote;
    local.clear();
    remote.clear();
    bool any_untouched = false;
    for (std::size_t page = 0; page < pages;) {
        std::size_t end = page + 1;
        while (end < pages && untouched[end] == untouched[page]) ++end;
        const std::size_t begin_byte = page * untouched_page_size;
        const std::size_t size = std::min<std::size_t>(out.size(), end * untouched_page_size) - begin_byte;
        if (untouched[page] != 0) {
            any_untouched = true;
        } else {
            local.push_back({out.data() + begin_byte, size});
            remote.push_back(remote_iovec(address + begin_byte, size));
        }
        page = end;
    }
    if (!any_untouched) {
        std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
        return read_into(pid, address, out);
    }
    std::size_t done = 0;
    while (done < local.size()) {
        const std::size_t count = std::min<std::size_t>(local.size() - done, max_iovecs);
        std::size_t batch = 0;
        for (std::size_t i = done; i < done + count; ++i) batch += local[i].iov_len;
        const ssize_t n = ::process_vm_readv(static_cast<pid_t>(pid), local.data() + done, count,
                                             remote.data() + done, count, 0);
        if (n != static_cast<ssize_t>(batch)) {
            // A written page that cannot be read: how far the read reaches is read_into's to say.
            std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
            return read_into(pid, address, out);
        }
        done += count;
    }
    return out.size();
}

} // namespace pv::memory
