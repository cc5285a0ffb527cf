// What the files of the Windows process access share: the access class, the rights it opens
// processes with and an owner for kernel handles.
#pragma once

#include "memory/process.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace pv::memory {

constexpr DWORD query_access = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
constexpr DWORD read_access = PROCESS_VM_READ;
constexpr DWORD write_access = PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE;

// Owns one kernel handle and closes it when it goes out of scope. Both failure values of the
// Win32 calls (null and INVALID_HANDLE_VALUE) are held as null.
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    void reset() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

    HANDLE handle_ = nullptr;
};

inline UniqueHandle open_process(DWORD access, std::uint32_t pid) {
    return UniqueHandle(::OpenProcess(access, FALSE, pid));
}

inline LPVOID remote(std::uint64_t address) {
    return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address));
}

// Process access through the Win32 process and virtual-memory calls; its methods are defined in
// the file of their topic (process, regions, read, write, access).
class WindowsProcessAccess final : public ProcessAccess {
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
    std::optional<MappingIdentity> mapping_identity(std::uint32_t pid, std::uint64_t address) const override;
    std::optional<std::uint64_t> process_identity(std::uint32_t pid) const override;
    std::optional<std::string> memory_access_error(std::uint32_t pid) const override;
    bool enable_debug_privilege() const override;
};

} // namespace pv::memory
