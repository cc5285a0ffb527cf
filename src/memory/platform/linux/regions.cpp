// The memory regions of a process on Linux, from /proc/PID/maps.
#include "memory/platform/linux/access.hpp"
#include "memory/platform/procfs.hpp"

namespace pv::memory {

std::vector<MemoryRegion> LinuxProcessAccess::list_memory_regions(std::uint32_t pid) const {
    std::vector<MemoryRegion> regions;
    // The region list is readable with fewer rights than the memory: answer only what
    // could really be read.
    if (!open_file(proc_path(pid, "mem"), O_RDONLY)) return regions;
    const auto maps = read_text(proc_path(pid, "maps"));
    if (!maps) return regions;
    for (const auto& line : procfs::parse_maps(*maps)) {
        const std::uint32_t protect = procfs::protection_from_perms(line.perms);
        if ((protect & protection::excluded_mask) != 0 || (protect & protection::access_mask) == 0 ||
            line.end == line.start || procfs::is_device_mapping(line.path))
            continue;
        MemoryRegion region = make_region(line.start, line.end - line.start, protect);
        if (procfs::is_file_backed(line)) region.file_offset = line.offset;
        region.demand_zero = procfs::is_private_anonymous(line) || region.file_offset;
        regions.push_back(region);
    }
    return regions;
}

} // namespace pv::memory
