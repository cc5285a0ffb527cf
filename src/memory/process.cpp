#include "memory/process.hpp"

#include <algorithm>
#include <new>
#include <string_view>

namespace pv::memory {

std::optional<Bytes> ProcessAccess::read_memory(std::uint32_t pid, std::uint64_t address,
                                                std::uint64_t size) const {
    if (size == 0 || size > max_read_size) return std::nullopt;
    Bytes buffer;
    try {
        buffer.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const std::size_t done = read_into(pid, address, buffer);
    if (done == 0) return std::nullopt;
    buffer.resize(done);
    return buffer;
}

std::size_t ProcessAccess::read_touched(std::uint32_t pid, const MemoryRegion&, std::uint64_t address,
                                       std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const {
    std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
    return read_into(pid, address, out);
}

bool start_gather(std::span<const GatherRange> ranges, std::span<const std::uint8_t> out,
                  std::span<std::uint8_t> ok) {
    std::fill(ok.begin(), ok.end(), std::uint8_t{0});
    std::uint64_t total = 0;
    for (const GatherRange& range : ranges) total += range.size;
    return ok.size() == ranges.size() && total == out.size();
}

std::optional<std::string> ProcessAccess::memory_access_error(std::uint32_t) const { return std::nullopt; }

bool ProcessAccess::has_exited(std::uint32_t) const { return false; }

namespace {

constexpr std::string_view exited_reason = "the process has exited";
constexpr std::string_view ended_reason = "the process ended during the scan";

std::string memory_error(std::uint32_t pid, std::string_view reason) {
    return "Cannot read the memory of process " + std::to_string(pid) + ": " + std::string(reason);
}

} // namespace

std::optional<std::string> unreadable_memory_error(const ProcessAccess& access, std::uint32_t pid) {
    auto reason = access.memory_access_error(pid);
    if (!reason) return std::nullopt;
    return memory_error(pid, *reason);
}

ScannedProcess::ScannedProcess(const ProcessAccess& access, std::uint32_t pid)
    : access_(access), pid_(pid), identity_(access.process_identity(pid)) {}

std::optional<std::string> ScannedProcess::exited_error() const {
    // A process that has exited has no identity any more, so this asks the process itself.
    if (!access_.has_exited(pid_)) return std::nullopt;
    return memory_error(pid_, exited_reason);
}

std::optional<std::string> ScannedProcess::error_after(bool found_nothing) const {
    if (identity_ && (access_.process_identity(pid_) != identity_ || access_.has_exited(pid_)))
        return memory_error(pid_, ended_reason);
    if (found_nothing) return unreadable_memory_error(access_, pid_);
    return std::nullopt;
}

} // namespace pv::memory
