// Processes on Windows: the list, their modules and which program each one runs.
#include "memory/platform/windows/access.hpp"
#include "memory/platform/process_snapshot.hpp"

#include <string>
#include <utility>

namespace pv::memory {
namespace {

// A fixed-size name field of a snapshot entry, up to its first NUL.
template <std::size_t N>
std::string name_of(const WCHAR (&units)[N]) {
    // Copies units up to the first NUL or to the end of the array, so a field filled to its last
    // unit without a NUL still stops at N.
    std::u16string text;
    for (std::size_t i = 0; i < N && units[i] != 0; ++i) text.push_back(static_cast<char16_t>(units[i]));
    return snapshot::utf8_from_utf16(text);
}

// Answers the working set in whole mebibytes, rounded down by the shift of 20, so 1.5 MiB reads as
// 1; answers 0 when the process cannot be opened with query and read rights or its counters cannot
// be read.
std::uint64_t working_set_mb(std::uint32_t pid) {
    const UniqueHandle process = open_process(query_access, pid);
    if (!process) return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) return 0;
    return std::uint64_t{counters.WorkingSetSize} >> 20;
}

} // namespace

std::vector<records::ProcessInfo> WindowsProcessAccess::list_processes() const {
    // The process id argument is ignored for a process snapshot; a failed snapshot or a missing
    // first entry gives an empty list.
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

std::vector<records::ModuleInfo> WindowsProcessAccess::get_modules(std::uint32_t pid) const {
    std::vector<records::ModuleInfo> modules;
    // Both module flags let a 64-bit caller also list the 32-bit modules of a WOW64 process; any
    // failure gives an empty list rather than an error.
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

// The creation time, in 100-nanosecond steps since 1601.
std::optional<std::uint64_t> WindowsProcessAccess::process_identity(std::uint32_t pid) const {
    const UniqueHandle process = open_process(PROCESS_QUERY_LIMITED_INFORMATION, pid);
    if (!process) return std::nullopt;
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
    // Joins the two 32-bit halves of the creation FILETIME: high 0x1 and low 0x2 give 0x100000002.
    return (std::uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

} // namespace pv::memory
