// The memory regions of a process on Windows, walked with VirtualQueryEx.
#include "memory/platform/windows/access.hpp"

#include <limits>

namespace pv::memory {
namespace {

bool accepted(const MEMORY_BASIC_INFORMATION& info) {
    return (info.State & MEM_COMMIT) != 0 && (info.Protect & protection::excluded_mask) == 0 &&
           (info.Protect & protection::access_mask) != 0 && info.RegionSize != 0;
}

} // namespace

std::vector<MemoryRegion> WindowsProcessAccess::list_memory_regions(std::uint32_t pid) const {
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

} // namespace pv::memory
