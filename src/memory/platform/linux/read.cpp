// Reads of another process on Linux, through process_vm_readv: one range, or many at once.
#include "memory/platform/linux/access.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace pv::memory {
namespace {

// Pieces batched into one process_vm_readv by read_into.
constexpr std::size_t pieces_per_call = 16;

// One gather read. Nearby small ranges, as a next scan's candidates are, are read as one span
// of the target (each remote element costs the kernel a page walk of its own), several spans
// per process_vm_readv into a scratch buffer, then copied out range by range. Where the kernel
// stops, at the first page it cannot read, the ranges before that point are good, the range
// holding it fails, and the next call starts after that range.
class Gather {
public:
    Gather(std::uint32_t pid, std::span<const GatherRange> ranges, std::span<std::uint8_t> out,
           std::span<std::uint8_t> ok)
        : pid_(static_cast<pid_t>(pid)), ranges_(ranges), out_(out), ok_(ok) {}

    void run() {
        std::size_t next = 0;
        std::size_t offset = 0;
        while (next < ranges_.size()) {
            const GatherRange& range = ranges_[next];
            if (range.size == 0 || range.address > ~std::uint64_t{0} - range.size) {
                offset += range.size;
                ++next;
            } else if (range.size > small_range) {
                if (!read_alone(range, out_.subspan(offset, range.size))) {
                    if (gone_) return;
                } else {
                    ok_[next] = 1;
                }
                offset += range.size;
                ++next;
            } else if (!read_spans(next, offset)) {
                return;
            }
        }
    }

private:
    // Ranges up to this size are read through spans; larger ones go straight into `out`.
    static constexpr std::size_t small_range = 4096;
    // The most bytes between two ranges that are read along to keep them in one span.
    static constexpr std::uint64_t max_gap = 1024;
    static constexpr std::size_t scratch_size = 32 * 1024;

    struct Span {
        std::uint64_t start = 0;
        std::uint64_t end = 0;
        std::size_t first = 0;  // the first range in the span
        std::size_t last = 0;   // one past the last range in the span
        std::size_t offset = 0; // where the first range's bytes go in `out`
        std::size_t scratch = 0;
    };

    bool usable(const GatherRange& range) const {
        return range.size != 0 && range.size <= small_range && range.address <= ~std::uint64_t{0} - range.size;
    }

    bool read_alone(const GatherRange& range, std::span<std::uint8_t> into) {
        const iovec local{into.data(), into.size()};
        const iovec remote = remote_iovec(range.address, range.size);
        const ssize_t n = ::process_vm_readv(pid_, &local, 1, &remote, 1, 0);
        if (n < 0 && errno != EFAULT) gone_ = true;
        return n == static_cast<ssize_t>(range.size);
    }

    // Reads one batch of spans from range `next` on and advances past what it settled.
    // False when the process is gone or may not be read: nothing more can be.
    bool read_spans(std::size_t& next, std::size_t& offset) {
        std::size_t count = 0;
        std::size_t used = 0;
        std::size_t index = next;
        std::size_t at = offset;
        while (index < ranges_.size()) {
            const GatherRange& range = ranges_[index];
            if (range.size == 0) {
                ++index;
                continue;
            }
            if (!usable(range)) break;
            const std::uint64_t end = range.address + range.size;
            if (count != 0) {
                Span& span = spans_[count - 1];
                const std::uint64_t grown = std::max(span.end, end);
                if (range.address >= span.start && range.address <= span.end + max_gap &&
                    used + (grown - span.end) <= scratch_size) {
                    used += static_cast<std::size_t>(grown - span.end);
                    span.end = grown;
                    span.last = index + 1;
                    at += range.size;
                    ++index;
                    continue;
                }
            }
            if (count == spans_.size() || used + range.size > scratch_size) break;
            spans_[count] = {range.address, end, index, index + 1, at, used};
            used += range.size;
            ++count;
            at += range.size;
            ++index;
        }
        for (std::size_t i = 0; i < count; ++i)
            remote_[i] = remote_iovec(spans_[i].start, static_cast<std::size_t>(spans_[i].end - spans_[i].start));

        const iovec local{scratch_.data(), used};
        const ssize_t n = ::process_vm_readv(pid_, &local, 1, remote_.data(), count, 0);
        if (n < 0 && errno != EFAULT) return false;
        const std::size_t copied = n < 0 ? 0 : static_cast<std::size_t>(n);

        for (std::size_t i = 0; i < count; ++i) {
            const Span& span = spans_[i];
            // The first address the kernel could not read, or the span's end.
            const std::uint64_t stop = span.start + std::min<std::uint64_t>(copied - std::min(copied, span.scratch),
                                                                            span.end - span.start);
            std::size_t range_offset = span.offset;
            for (std::size_t r = span.first; r < span.last; ++r) {
                const GatherRange& range = ranges_[r];
                if (range.size == 0) continue;
                if (range.address + range.size > stop) {
                    // The range that holds the stop fails; one after it is tried again.
                    const bool holds_stop = range.address <= stop;
                    next = holds_stop ? r + 1 : r;
                    offset = holds_stop ? range_offset + range.size : range_offset;
                    return true;
                }
                std::memcpy(out_.data() + range_offset, scratch_.data() + span.scratch + (range.address - span.start),
                            range.size);
                ok_[r] = 1;
                range_offset += range.size;
            }
        }
        next = index;
        offset = at;
        return true;
    }

    pid_t pid_;
    std::span<const GatherRange> ranges_;
    std::span<std::uint8_t> out_;
    std::span<std::uint8_t> ok_;
    bool gone_ = false;
    std::array<Span, 256> spans_{};
    std::array<iovec, 256> remote_{};
    std::array<std::uint8_t, scratch_size> scratch_{};
};

} // namespace

std::size_t LinuxProcessAccess::read_into(std::uint32_t pid, std::uint64_t address,
                                          std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        std::array<iovec, pieces_per_call> remote{};
        std::size_t count = 0;
        std::size_t batch = 0;
        while (count < pieces_per_call && done + batch < out.size()) {
            const std::size_t piece = std::min(read_piece_size, out.size() - done - batch);
            remote[count++] = remote_iovec(address + done + batch, piece);
            batch += piece;
        }
        const iovec local{out.data() + done, batch};
        const ssize_t n = ::process_vm_readv(static_cast<pid_t>(pid), &local, 1, remote.data(),
                                             count, 0);
        if (n <= 0) break;
        const auto copied = static_cast<std::size_t>(n);
        if (copied >= batch) {
            done += batch;
            continue;
        }
        // The kernel stopped inside the batch: keep the whole pieces only.
        done += copied - copied % read_piece_size;
        break;
    }
    return done;
}

void LinuxProcessAccess::read_gather(std::uint32_t pid, std::span<const GatherRange> ranges,
                                     std::span<std::uint8_t> out, std::span<std::uint8_t> ok) const {
    if (!start_gather(ranges, out, ok)) return;
    Gather gather{pid, ranges, out, ok};
    gather.run();
}

} // namespace pv::memory
