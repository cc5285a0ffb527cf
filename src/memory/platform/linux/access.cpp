// The Linux process access as a whole: the text of /proc files, the rights it needs and has, and
// the one instance.
#include "memory/platform/linux/access.hpp"

#include <linux/capability.h>
#include <sys/syscall.h>

#include <array>
#include <cstring>

namespace pv::memory {

std::optional<std::string> read_text(const std::string& path) {
    const UniqueFd fd = open_file(path, O_RDONLY);
    if (!fd) return std::nullopt;
    std::string text;
    std::array<char, 16384> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return text;
        text.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

// Opening /proc/PID/mem checks the same rights as every read of the memory.
std::optional<std::string> LinuxProcessAccess::memory_access_error(std::uint32_t pid) const {
    if (open_file(proc_path(pid, "mem"), O_RDONLY)) return std::nullopt;
    const int error = errno;
    if (error == ENOENT || error == ESRCH) return std::nullopt;
    return std::string(std::strerror(error));
}

// Capabilities belong to the calling thread; threads it starts afterwards inherit them.
bool LinuxProcessAccess::enable_debug_privilege() const {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) return false;
    data[CAP_TO_INDEX(CAP_SYS_PTRACE)].effective |= CAP_TO_MASK(CAP_SYS_PTRACE);
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

const ProcessAccess& system_process_access() {
    // Never destroyed: the freezer's detached thread may still use it while the process exits.
    static const auto* const access = new LinuxProcessAccess;
    return *access;
}

} // namespace pv::memory
