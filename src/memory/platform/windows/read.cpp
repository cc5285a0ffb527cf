// Reads of another process on Windows, through ReadProcessMemory: one range, or many at once.
#include "memory/platform/windows/access.hpp"

#include <algorithm>

namespace pv::memory {
namespace {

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

} // namespace

std::size_t WindowsProcessAccess::read_into(std::uint32_t pid, std::uint64_t address,
                                            std::span<std::uint8_t> out) const {
    const UniqueHandle process = open_process(read_access, pid);
    if (!process || out.empty()) return 0;
    return read_pieces(process.get(), address, out);
}

void WindowsProcessAccess::read_gather(std::uint32_t pid, std::span<const GatherRange> ranges,
                                       std::span<std::uint8_t> out, std::span<std::uint8_t> ok) const {
    if (!start_gather(ranges, out, ok)) return;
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

} // namespace pv::memory
