// Process access on Windows, through Toolhelp32 snapshots and the Win32 virtual-memory calls.
#include "memory/platform/process_snapshot.hpp"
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

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace pv::memory {
namespace {

// The portable protection words are the Windows ones; the region flags rely on it.
static_assert(PAGE_NOACCESS == protection::no_access && PAGE_READONLY == protection::read_only &&
              PAGE_READWRITE == protection::read_write && PAGE_WRITECOPY == protection::write_copy &&
              PAGE_EXECUTE == protection::execute && PAGE_EXECUTE_READ == protection::execute_read &&
              PAGE_EXECUTE_READWRITE == protection::execute_read_write &&
              PAGE_EXECUTE_WRITECOPY == protection::execute_write_copy && PAGE_GUARD == protection::guard &&
              MEM_COMMIT == mem_commit);
// The structure sizes the calls are given, as 64-bit Windows defines them.
static_assert(sizeof(PROCESSENTRY32W) == 568 && sizeof(MODULEENTRY32W) == 1080 &&
              sizeof(MEMORY_BASIC_INFORMATION) == 48 && sizeof(PROCESS_MEMORY_COUNTERS) == 72 &&
              sizeof(TOKEN_PRIVILEGES) == 16);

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

UniqueHandle open_process(DWORD access, std::uint32_t pid) {
    return UniqueHandle(::OpenProcess(access, FALSE, pid));
}

LPVOID remote(std::uint64_t address) {
    return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address));
}

// A fixed-size name field of a snapshot entry, up to its first NUL.
template <std::size_t N>
std::string name_of(const WCHAR (&units)[N]) {
    std::u16string text;
    for (std::size_t i = 0; i < N && units[i] != 0; ++i) text.push_back(static_cast<char16_t>(units[i]));
    return snapshot::utf8_from_utf16(text);
}

std::uint64_t working_set_mb(std::uint32_t pid) {
    const UniqueHandle process = open_process(query_access, pid);
    if (!process) return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) return 0;
    return std::uint64_t{counters.WorkingSetSize} >> 20;
}

// The system's text for an error code, without its trailing full stop and line break.
std::string system_message(DWORD error) {
    char text[512] = {};
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                          MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    if (message.empty()) message = "error " + std::to_string(error);
    return message;
}

bool accepted(const MEMORY_BASIC_INFORMATION& info) {
    return (info.State & MEM_COMMIT) != 0 && (info.Protect & protection::excluded_mask) == 0 &&
           (info.Protect & protection::access_mask) != 0 && info.RegionSize != 0;
}

// Reads `out` from `address` in pieces of read_piece_size; a piece the system does not report
// as read whole stops the read and is not kept. Answers the bytes kept.
std::size_t read_pieces(HANDLE process, std::uint64_t address, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t want = std::min(out.size() - done, read_piece_size);
        SIZE_T copied = 0;
        if (!::ReadProcessMemory(process, remote(address + done), out.data() + done, want, &copied) ||
            copied == 0)
            break;
        done += copied;
    }
    return done;
}

// One page's share of a write, with the protection it had before the write lifted it.
struct LiftedPart {
    std::uint64_t address = 0;
    std::size_t size = 0;
    DWORD old_protect = 0;
};

// The parts of [address, address + size) that lie in separate pages. A protection change
// over several pages reports the old protection of the first one only, so each page is lifted
// and restored on its own; a range within one page is one part (also when size is 0).
std::vector<LiftedPart> page_parts(std::uint64_t address, std::size_t size) {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    const std::uint64_t page = system.dwPageSize;
    std::vector<LiftedPart> parts;
    std::uint64_t at = address;
    std::size_t left = size;
    do {
        const std::uint64_t to_page_end = page - at % page;
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(left, to_page_end));
        parts.push_back({at, part, 0});
        at += part;
        left -= part;
    } while (left != 0);
    return parts;
}

void restore(HANDLE process, std::span<const LiftedPart> parts) {
    for (const LiftedPart& part : parts) {
        DWORD ignored = 0;
        ::VirtualProtectEx(process, remote(part.address), part.size, part.old_protect, &ignored);
    }
}

// The protection is lifted to execute-read-write for the write and put back after it, so code
// and read-only data can be written; a part whose protection cannot be lifted leaves the
// target untouched.
bool write_lifted(HANDLE process, std::uint64_t address, std::span<const std::uint8_t> bytes) {
    std::vector<LiftedPart> parts = page_parts(address, bytes.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        LiftedPart& part = parts[i];
        if (!::VirtualProtectEx(process, remote(part.address), part.size, PAGE_EXECUTE_READWRITE,
                                &part.old_protect)) {
            restore(process, std::span(parts).first(i));
            return false;
        }
    }
    SIZE_T written = 0;
    const bool wrote = ::WriteProcessMemory(process, remote(address), bytes.data(), bytes.size(), &written);
    restore(process, parts);
    return wrote && written == bytes.size();
}

// The allocation that holds `address`: its base, type (image, mapped view or private) and the
// protection it was made with, which stay the same while pages within it are committed,
// released or protected anew. None where nothing is allocated.
std::optional<MappingIdentity> allocation_at(HANDLE process, std::uint64_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQueryEx(process, remote(address), &info, sizeof info) == 0 || info.State == MEM_FREE)
        return std::nullopt;
    return MappingIdentity{{reinterpret_cast<std::uintptr_t>(info.AllocationBase), info.Type,
                            info.AllocationProtect, 0}};
}

class WindowsProcessAccess final : public ProcessAccess {
public:
    std::vector<records::ProcessInfo> list_processes() const override {
        const UniqueHandle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snap) return {};
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        if (!::Process32FirstW(snap.get(), &entry)) return {};
        std::vector<snapshot::Entry> entries;
        do {
            // Measured for every entry, the ones filtered out below included.
            entries.push_back({entry.th32ProcessID, name_of(entry.szExeFile), working_set_mb(entry.th32ProcessID)});
        } while (::Process32NextW(snap.get(), &entry));
        return snapshot::process_list(std::move(entries));
    }

    std::vector<records::ModuleInfo> get_modules(std::uint32_t pid) const override {
        std::vector<records::ModuleInfo> modules;
        const UniqueHandle snap(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, pid));
        if (!snap) return modules;
        MODULEENTRY32W entry{};
        entry.dwSize = sizeof entry;
        if (!::Module32FirstW(snap.get(), &entry)) return modules;
        do {
            modules.push_back({name_of(entry.szModule), reinterpret_cast<std::uintptr_t>(entry.modBaseAddr),
                               std::uint64_t{entry.modBaseSize}});
        } while (::Module32NextW(snap.get(), &entry));
        return modules;
    }

    std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const override {
        std::vector<MemoryRegion> regions;
        const UniqueHandle process = open_process(query_access, pid);
        if (!process) return regions;
        std::uint64_t address = 0;
        for (;;) {
            MEMORY_BASIC_INFORMATION info{};
            if (::VirtualQueryEx(process.get(), remote(address), &info, sizeof info) == 0) break;
            const std::uint64_t base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
            const std::uint64_t size = info.RegionSize;
            if (accepted(info)) regions.push_back(make_region(base, size, info.Protect, info.State));
            constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
            const std::uint64_t next = base > top - size ? top : base + size;
            if (next <= address) break;
            address = next;
        }
        return regions;
    }

    std::size_t read_into(std::uint32_t pid, std::uint64_t address, std::span<std::uint8_t> out) const override {
        const UniqueHandle process = open_process(read_access, pid);
        if (!process || out.empty()) return 0;
        return read_pieces(process.get(), address, out);
    }

    void read_gather(std::uint32_t pid, std::span<const GatherRange> ranges, std::span<std::uint8_t> out,
                     std::span<std::uint8_t> ok) const override {
        std::fill(ok.begin(), ok.end(), std::uint8_t{0});
        std::size_t total = 0;
        for (const auto& range : ranges) total += range.size;
        if (ok.size() != ranges.size() || total != out.size()) return;
        const UniqueHandle process = open_process(read_access, pid);
        if (!process) return;
        std::size_t offset = 0;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const GatherRange& range = ranges[i];
            if (range.size != 0)
                ok[i] = read_pieces(process.get(), range.address, out.subspan(offset, range.size)) == range.size;
            offset += range.size;
        }
    }

    bool write_memory(std::uint32_t pid, std::uint64_t address, std::span<const std::uint8_t> bytes) const override {
        const UniqueHandle process = open_process(write_access, pid);
        return process && write_lifted(process.get(), address, bytes);
    }

    // One process handle for all the ranges; each range is lifted, written and put back alone.
    // A range that names a mapping must lie within one allocation of that identity.
    void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                      std::span<std::uint8_t> ok) const override {
        std::fill(ok.begin(), ok.end(), std::uint8_t{0});
        if (ok.size() != ranges.size() || ranges.empty()) return;
        // The allocations are asked only for ranges that name one.
        const bool checked = std::any_of(ranges.begin(), ranges.end(), [](const WriteRange& r) { return r.mapping; });
        const UniqueHandle process = open_process(checked ? write_access | PROCESS_QUERY_INFORMATION : write_access, pid);
        if (!process) return;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const WriteRange& range = ranges[i];
            if (range.mapping != nullptr && !within(process.get(), range, *range.mapping)) {
                ok[i] = mapping_changed;
                continue;
            }
            ok[i] = write_lifted(process.get(), range.address, range.bytes) ? 1 : 0;
        }
    }

    std::optional<MappingIdentity> mapping_identity(std::uint32_t pid, std::uint64_t address) const override {
        const UniqueHandle process = open_process(PROCESS_QUERY_INFORMATION, pid);
        if (!process) return std::nullopt;
        return allocation_at(process.get(), address);
    }

    // The creation time, in 100-nanosecond steps since 1601.
    std::optional<std::uint64_t> process_identity(std::uint32_t pid) const override {
        const UniqueHandle process = open_process(PROCESS_QUERY_LIMITED_INFORMATION, pid);
        if (!process) return std::nullopt;
        FILETIME created{};
        FILETIME exited{};
        FILETIME kernel{};
        FILETIME user{};
        if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
        return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
    }

    // The region walk needs query and read rights; a process id that names no process is
    // refused with ERROR_INVALID_PARAMETER.
    std::optional<std::string> memory_access_error(std::uint32_t pid) const override {
        if (open_process(query_access, pid)) return std::nullopt;
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER) return std::nullopt;
        return system_message(error);
    }

    // Whether the first and the last byte of the range lie in the allocation `mapping` names.
    static bool within(HANDLE process, const WriteRange& range, const MappingIdentity& mapping) {
        const std::uint64_t last = range.address + std::max<std::size_t>(range.bytes.size(), 1) - 1;
        return last >= range.address && allocation_at(process, range.address) == mapping &&
               allocation_at(process, last) == mapping;
    }

    // Answers whether the adjustment call went through; a token without the privilege still
    // answers true, the system saying so only through the last error.
    bool enable_debug_privilege() const override {
        HANDLE raw_token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw_token))
            return false;
        const UniqueHandle token(raw_token);
        LUID luid{};
        if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &luid)) return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Luid = luid;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        return ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr) != FALSE;
    }
};

} // namespace

const ProcessAccess& system_process_access() {
    // Never destroyed: the freezer's detached thread may still use it while the process exits.
    static const auto* const access = new WindowsProcessAccess;
    return *access;
}

} // namespace pv::memory
