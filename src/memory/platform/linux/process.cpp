// Processes on Linux: the list, their modules and which program each one runs.
#include "memory/platform/linux/access.hpp"
#include "memory/platform/procfs.hpp"
#include "memory/platform/process_snapshot.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <unordered_map>

namespace pv::memory {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::uint64_t resident_mb(std::uint32_t pid) {
    const auto statm = read_text(proc_path(pid, "statm"));
    if (!statm) return 0;
    // "size resident shared text lib data dt", in pages.
    const auto first_blank = statm->find(' ');
    if (first_blank == std::string::npos) return 0;
    const char* begin = statm->data() + first_blank + 1;
    const char* end = statm->data() + statm->size();
    std::uint64_t pages = 0;
    if (std::from_chars(begin, end, pages).ec != std::errc{}) return 0;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (page_size <= 0) return 0;
    return (pages * static_cast<std::uint64_t>(page_size)) >> 20;
}

std::optional<std::uint32_t> parse_pid(const char* name) {
    const std::string_view text(name);
    std::uint32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return pid;
}

} // namespace

std::vector<records::ProcessInfo> LinuxProcessAccess::list_processes() const {
    std::vector<snapshot::Entry> entries;
    const std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc) return {};
    while (const dirent* entry = ::readdir(proc.get())) {
        const auto pid = parse_pid(entry->d_name);
        if (!pid) continue;
        // A process that ended since the directory was read has no stat: it is not listed.
        const auto stat = read_text(proc_path(*pid, "stat"));
        if (!stat) continue;
        const auto flags = procfs::stat_flags(*stat);
        if (!flags || (*flags & procfs::pf_kthread) != 0) continue;
        std::string name = procfs::process_name(read_text(proc_path(*pid, "cmdline")).value_or(""),
                                                read_text(proc_path(*pid, "comm")).value_or(""));
        entries.push_back({*pid, std::move(name), resident_mb(*pid)});
    }
    // The same filter and order as a system snapshot: no ids up to 4, no empty names.
    return snapshot::process_list(std::move(entries));
}

std::vector<records::ModuleInfo> LinuxProcessAccess::get_modules(std::uint32_t pid) const {
    std::vector<records::ModuleInfo> modules;
    const auto maps = read_text(proc_path(pid, "maps"));
    if (!maps) return modules;
    std::vector<std::uint64_t> ends;
    std::unordered_map<std::string, std::size_t> index_of_path;
    for (const auto& line : procfs::parse_maps(*maps)) {
        if (!procfs::is_module_mapping(line.path)) continue;
        const auto [it, added] = index_of_path.try_emplace(line.path, modules.size());
        if (added) {
            const std::string_view file = procfs::without_deleted(line.path);
            const std::string name(file.substr(file.rfind('/') + 1));
            modules.push_back({procfs::valid_utf8(name), line.start, 0});
            ends.push_back(line.end);
        }
        records::ModuleInfo& module = modules[it->second];
        module.base_address = std::min(module.base_address, line.start);
        ends[it->second] = std::max(ends[it->second], line.end);
    }
    for (std::size_t i = 0; i < modules.size(); ++i)
        modules[i].size = ends[i] - modules[i].base_address;
    return modules;
}

// An executable that cannot be looked up (no right to, or the process is ending) counts as
// device and inode 0.
std::optional<std::uint64_t> LinuxProcessAccess::process_identity(std::uint32_t pid) const {
    const auto stat = read_text(proc_path(pid, "stat"));
    if (!stat) return std::nullopt;
    struct stat exe {};
    if (::stat(proc_path(pid, "exe").c_str(), &exe) != 0) exe = {};
    return procfs::process_identity(*stat, exe.st_dev, exe.st_ino);
}

// A process that has ended keeps its /proc entry, in state Z, until its parent collects it.
bool LinuxProcessAccess::has_exited(std::uint32_t pid) const {
    const auto stat = read_text(proc_path(pid, "stat"));
    return stat && procfs::stat_exited(*stat);
}

} // namespace pv::memory
