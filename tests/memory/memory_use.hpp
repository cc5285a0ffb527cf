// How much memory a target process and the files behind its mappings hold, for tests that check
// that reading a target commits nothing.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace pv::memory::testing {

// The resident memory of `pid` in KiB ("VmRSS" of /proc/PID/status).
inline std::uint64_t resident_kib(std::uint32_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

// The path under which the file behind the mapping [start, end) of `pid` can be opened.
inline std::string mapped_file_path(std::uint32_t pid, std::uint64_t start, std::uint64_t end) {
    char name[64];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end));
    return "/proc/" + std::to_string(pid) + "/map_files/" + name;
}

// How many KiB of the file at `path` are in memory (in the page cache, or allocated in a memory
// file system); none when the file cannot be opened or mapped.
inline std::optional<std::uint64_t> file_kib_in_memory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    void* view = MAP_FAILED;
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        view = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) return std::nullopt;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto size = static_cast<std::size_t>(status.st_size);
    std::vector<unsigned char> in_memory((size + page - 1) / page);
    const bool known = ::mincore(view, size, in_memory.data()) == 0;
    ::munmap(view, size);
    if (!known) return std::nullopt;
    std::uint64_t pages = 0;
    for (unsigned char flags : in_memory) pages += flags & 1;
    return pages * page / 1024;
}

} // namespace pv::memory::testing
