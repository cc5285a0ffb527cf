// What the files of the Linux process access share: the access class and small helpers for the
// files under /proc.
#pragma once

#include "memory/process.hpp"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

namespace pv::memory {

// Owns one file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

inline std::string proc_path(std::uint32_t pid, const char* file) {
    return "/proc/" + std::to_string(pid) + "/" + file;
}

inline UniqueFd open_file(const std::string& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

// The whole text of a /proc file, or none when it cannot be opened or read.
std::optional<std::string> read_text(const std::string& path);

inline iovec remote_iovec(std::uint64_t address, std::size_t size) {
    return {reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), size};
}

// Process access through /proc and process_vm_readv; its methods are defined in the file of
// their topic (process, regions, read, untouched, write, access).
class LinuxProcessAccess final : public ProcessAccess {
public:
    std::vector<records::ProcessInfo> list_processes() const override;
    std::vector<records::ModuleInfo> get_modules(std::uint32_t pid) const override;
    std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const override;
    std::size_t read_into(std::uint32_t pid, std::uint64_t address, std::span<std::uint8_t> out) const override;
    void read_gather(std::uint32_t pid, std::span<const GatherRange> ranges, std::span<std::uint8_t> out,
                     std::span<std::uint8_t> ok) const override;
    bool write_memory(std::uint32_t pid, std::uint64_t address, std::span<const std::uint8_t> bytes) const override;
    void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                      std::span<std::uint8_t> ok) const override;
    std::optional<std::uint64_t> process_identity(std::uint32_t pid) const override;
    std::optional<MappingIdentity> mapping_identity(std::uint32_t pid, std::uint64_t address) const override;
    std::size_t read_touched(std::uint32_t pid, const MemoryRegion& region, std::uint64_t address,
                             std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const override;
    std::optional<std::string> memory_access_error(std::uint32_t pid) const override;
    bool has_exited(std::uint32_t pid) const override;
    bool enable_debug_privilege() const override;
};

} // namespace pv::memory
