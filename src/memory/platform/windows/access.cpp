// The Windows process access as a whole: the system's error texts, the rights it needs and has,
// and the one instance.
#include "memory/platform/windows/access.hpp"

#include <string>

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

} // namespace

// The region walk needs query and read rights; a process id that names no process is
// refused with ERROR_INVALID_PARAMETER.
std::optional<std::string> WindowsProcessAccess::memory_access_error(std::uint32_t pid) const {
    if (open_process(query_access, pid)) return std::nullopt;
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_PARAMETER) return std::nullopt;
    return system_message(error);
}

// Answers whether the adjustment call went through; a token without the privilege still
// answers true, the system saying so only through the last error.
bool WindowsProcessAccess::enable_debug_privilege() const {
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

const ProcessAccess& system_process_access() {
    // Never destroyed: the freezer's detached thread may still use it while the process exits.
    static const auto* const access = new WindowsProcessAccess;
    return *access;
}

} // namespace pv::memory
