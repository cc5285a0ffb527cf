// An in-memory stand-in for another process, for tests of everything built on ProcessAccess.
#pragma once

#include "memory/process.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pv::memory::testing {

// One process (`pid`) with regions laid out by the test. Memory outside every region, inside a
// region whose protection excludes it (no-access, guard), or inside a range marked unreadable
// fails to read, exactly as a real target would. Thread-safe.
class FakeProcess final : public ProcessAccess {
public:
    static constexpr std::uint32_t default_pid = 4242;

    explicit FakeProcess(std::uint32_t pid = default_pid) : pid_(pid) {}

    // Adds a region of `size` zero bytes; returns its bytes for the test to fill.
    std::vector<std::uint8_t>& add_region(std::uint64_t base, std::uint64_t size,
                                          std::uint32_t protect = protection::read_write,
                                          std::uint32_t state = mem_commit) {
        std::lock_guard lock(mutex_);
        Region& region = regions_[base];
        region.info = make_region(base, size, protect, state);
        region.bytes.assign(static_cast<std::size_t>(size), 0);
        region.mapping = next_mapping_++;
        return region.bytes;
    }

    // Puts another mapping of the same size and protection in place of the region at `base`: its
    // bytes are zeros, and its addresses have a new mapping identity.
    void map_anew(std::uint64_t base) {
        std::lock_guard lock(mutex_);
        Region& region = regions_.at(base);
        std::fill(region.bytes.begin(), region.bytes.end(), std::uint8_t{0});
        region.mapping = next_mapping_++;
    }

    // The region at `base` is no longer mapped.
    void unmap(std::uint64_t base) {
        std::lock_guard lock(mutex_);
        regions_.erase(base);
    }

    // Puts `value`'s bytes at `address`, which must lie inside one region.
    template <typename T>
    void poke(std::uint64_t address, const T& value) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        poke_bytes(address, raw);
    }

    // Writing a page makes it touched, as in a real process.
    void poke_bytes(std::uint64_t address, std::span<const std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        Region* region = find(address, bytes.size());
        if (region == nullptr) throw std::out_of_range("poke outside every region");
        std::memcpy(region->bytes.data() + (address - region->info.base), bytes.data(), bytes.size());
        touch(address, bytes.size());
    }

    // Makes the region holding [address, address + size) demand-zero and the pages of that
    // range (address and size multiples of untouched_page_size) zeros never written, until
    // poked. Reads of them are counted (untouched_page_reads).
    void mark_untouched(std::uint64_t address, std::uint64_t size) {
        std::lock_guard lock(mutex_);
        Region* region = find(address, static_cast<std::size_t>(size));
        if (region == nullptr || address % untouched_page_size != 0 || size % untouched_page_size != 0)
            throw std::out_of_range("untouched pages must be whole pages inside one region");
        region->info.demand_zero = true;
        std::memset(region->bytes.data() + (address - region->info.base), 0, static_cast<std::size_t>(size));
        for (std::uint64_t page = address; page < address + size; page += untouched_page_size)
            untouched_.insert(page);
    }

    // Whether read_touched can tell untouched pages (true at first).
    void set_untouched_known(bool known) { untouched_known_ = known; }

    // The process exists but may not be read: no regions, every read fails, and
    // memory_access_error answers `reason`.
    void deny_access(std::string reason) {
        std::lock_guard lock(mutex_);
        denied_ = std::move(reason);
    }

    std::vector<std::uint8_t> peek(std::uint64_t address, std::size_t size) const {
        std::lock_guard lock(mutex_);
        const Region* region = find(address, size);
        if (region == nullptr) throw std::out_of_range("peek outside every region");
        auto begin = region->bytes.begin() + static_cast<std::ptrdiff_t>(address - region->info.base);
        return {begin, begin + static_cast<std::ptrdiff_t>(size)};
    }

    // Reads touching [address, address + size) fail from now on.
    void make_unreadable(std::uint64_t address, std::uint64_t size) {
        std::lock_guard lock(mutex_);
        unreadable_.push_back({address, address + size});
    }

    void set_reads_fail(bool fail) { reads_fail_ = fail; }
    void set_writes_fail(bool fail) { writes_fail_ = fail; }
    // The process is gone: every operation on its pid fails.
    void set_exited(bool exited) { exited_ = exited; }
    // The pid now names another process (a new identity) with the same regions and bytes, as
    // when a game is started again and gets the pid of an ended one.
    void start_again() { ++identity_; }

    void set_processes(std::vector<records::ProcessInfo> processes) {
        std::lock_guard lock(mutex_);
        processes_ = std::move(processes);
    }
    void set_modules(std::vector<records::ModuleInfo> modules) {
        std::lock_guard lock(mutex_);
        modules_ = std::move(modules);
    }

    std::uint32_t pid() const { return pid_; }
    std::size_t write_count() const { return writes_; }
    std::size_t read_call_count() const { return read_calls_; }
    // Calls of process_identity, and of write_memory, write_ranges and mapping_identity (each
    // looks at the mappings once).
    std::size_t identity_query_count() const { return identity_queries_; }
    std::size_t mapping_check_count() const { return mapping_checks_; }
    // How many untouched pages reads have covered, each read of a page counted.
    std::size_t untouched_page_reads() const { return untouched_reads_; }

    std::vector<records::ProcessInfo> list_processes() const override {
        std::lock_guard lock(mutex_);
        return processes_;
    }

    std::vector<records::ModuleInfo> get_modules(std::uint32_t pid) const override {
        std::lock_guard lock(mutex_);
        if (!alive(pid)) return {};
        return modules_;
    }

    std::vector<MemoryRegion> list_memory_regions(std::uint32_t pid) const override {
        std::lock_guard lock(mutex_);
        std::vector<MemoryRegion> out;
        if (!alive(pid) || denied_) return out;
        for (const auto& [base, region] : regions_) {
            const MemoryRegion& info = region.info;
            if ((info.state & mem_commit) && (info.protect & protection::excluded_mask) == 0 &&
                (info.protect & protection::access_mask) != 0 && info.size != 0)
                out.push_back(info);
        }
        return out;
    }

    std::size_t read_into(std::uint32_t pid, std::uint64_t address,
                          std::span<std::uint8_t> out) const override {
        ++read_calls_;
        std::lock_guard lock(mutex_);
        if (!alive(pid) || reads_fail_ || denied_) return 0;
        std::size_t done = 0;
        while (done < out.size()) {
            const std::size_t piece = std::min(read_piece_size, out.size() - done);
            if (!copy_out(address + done, out.subspan(done, piece))) break;
            done += piece;
        }
        return done;
    }

    void read_gather(std::uint32_t pid, std::span<const GatherRange> ranges,
                     std::span<std::uint8_t> out, std::span<std::uint8_t> ok) const override {
        ++read_calls_;
        std::lock_guard lock(mutex_);
        if (!start_gather(ranges, out, ok)) return;
        std::size_t offset = 0;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const GatherRange& range = ranges[i];
            auto target = out.subspan(offset, range.size);
            bool whole = alive(pid) && !reads_fail_ && !denied_ && range.size != 0;
            for (std::size_t done = 0; whole && done < range.size; done += read_piece_size)
                whole = copy_out(range.address + done,
                                 target.subspan(done, std::min<std::size_t>(read_piece_size, range.size - done)));
            ok[i] = whole ? 1 : 0;
            offset += range.size;
        }
    }

    bool write_memory(std::uint32_t pid, std::uint64_t address,
                      std::span<const std::uint8_t> bytes) const override {
        ++mapping_checks_;
        std::lock_guard lock(mutex_);
        return write_one(pid, address, bytes);
    }

    void write_ranges(std::uint32_t pid, std::span<const WriteRange> ranges,
                      std::span<std::uint8_t> ok) const override {
        ++mapping_checks_;
        std::lock_guard lock(mutex_);
        std::fill(ok.begin(), ok.end(), std::uint8_t{0});
        if (ok.size() != ranges.size()) return;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            const WriteRange& range = ranges[i];
            if (alive(pid) && range.mapping != nullptr && identity_of(range.address, range.bytes.size()) != *range.mapping)
                ok[i] = mapping_changed;
            else
                ok[i] = write_one(pid, range.address, range.bytes) ? 1 : 0;
        }
    }

    std::optional<MappingIdentity> mapping_identity(std::uint32_t pid, std::uint64_t address) const override {
        ++mapping_checks_;
        std::lock_guard lock(mutex_);
        if (!alive(pid)) return std::nullopt;
        return identity_of(address, 1);
    }

    std::optional<std::uint64_t> process_identity(std::uint32_t pid) const override {
        ++identity_queries_;
        if (!alive(pid)) return std::nullopt;
        return identity_.load();
    }

    bool enable_debug_privilege() const override { return true; }

    std::size_t read_touched(std::uint32_t pid, const MemoryRegion&, std::uint64_t address,
                             std::span<std::uint8_t> out, std::span<std::uint8_t> untouched) const override {
        std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
        const std::size_t pages = (out.size() + untouched_page_size - 1) / untouched_page_size;
        bool any = false;
        {
            std::lock_guard lock(mutex_);
            if (alive(pid) && !denied_ && !reads_fail_ && untouched_known_ && address % untouched_page_size == 0 &&
                untouched.size() >= pages) {
                for (std::size_t i = 0; i < pages; ++i) {
                    untouched[i] = untouched_.count(address + i * untouched_page_size) != 0 ? 1 : 0;
                    any = any || untouched[i] != 0;
                }
                bool whole = any;
                for (std::size_t i = 0; whole && i < pages; ++i) {
                    if (untouched[i] != 0) continue;
                    const std::size_t begin = i * untouched_page_size;
                    const std::size_t size = std::min<std::size_t>(out.size() - begin, untouched_page_size);
                    whole = copy_out(address + begin, out.subspan(begin, size));
                }
                if (whole) {
                    ++read_calls_;
                    return out.size();
                }
            }
        }
        std::fill(untouched.begin(), untouched.end(), std::uint8_t{0});
        return read_into(pid, address, out);
    }

    std::optional<std::string> memory_access_error(std::uint32_t pid) const override {
        std::lock_guard lock(mutex_);
        if (!alive(pid)) return std::nullopt;
        return denied_;
    }

private:
    struct Region {
        MemoryRegion info;
        std::vector<std::uint8_t> bytes;
        std::uint64_t mapping = 0; // a number of its own for each region and each map_anew
    };
    struct Span {
        std::uint64_t begin, end;
    };

    bool alive(std::uint32_t pid) const { return pid == pid_ && !exited_; }

    // Called with the lock held.
    bool write_one(std::uint32_t pid, std::uint64_t address, std::span<const std::uint8_t> bytes) const {
        if (!alive(pid) || writes_fail_) return false;
        Region* region = const_cast<FakeProcess*>(this)->find(address, bytes.size());
        if (region == nullptr) return false;
        std::memcpy(region->bytes.data() + (address - region->info.base), bytes.data(), bytes.size());
        const_cast<FakeProcess*>(this)->touch(address, bytes.size());
        ++writes_;
        return true;
    }

    void touch(std::uint64_t address, std::size_t size) {
        if (size == 0) return;
        const std::uint64_t first = address / untouched_page_size * untouched_page_size;
        for (std::uint64_t page = first; page < address + size; page += untouched_page_size) untouched_.erase(page);
    }

    void count_untouched_reads(std::uint64_t address, std::size_t size) const {
        if (untouched_.empty() || size == 0) return;
        const std::uint64_t first = address / untouched_page_size * untouched_page_size;
        for (auto it = untouched_.lower_bound(first); it != untouched_.end() && *it < address + size; ++it)
            ++untouched_reads_;
    }

    // The mapping identity of the region holding all of [address, address + size) (at least
    // one byte); none when no region does. Called with the lock held.
    std::optional<MappingIdentity> identity_of(std::uint64_t address, std::size_t size) const {
        const Region* region = find(address, std::max<std::size_t>(size, 1));
        if (region == nullptr) return std::nullopt;
        return MappingIdentity{{region->mapping, 0, 0, 0}};
    }

    // The region holding all of [address, address + size), or null.
    Region* find(std::uint64_t address, std::size_t size) {
        auto it = regions_.upper_bound(address);
        if (it == regions_.begin()) return nullptr;
        --it;
        Region& region = it->second;
        const std::uint64_t offset = address - region.info.base;
        if (offset > region.bytes.size() || size > region.bytes.size() - offset) return nullptr;
        return &region;
    }
    const Region* find(std::uint64_t address, std::size_t size) const {
        return const_cast<FakeProcess*>(this)->find(address, size);
    }

    bool readable(const Region& region, std::uint64_t begin, std::uint64_t end) const {
        if (region.info.protect & protection::excluded_mask) return false;
        return std::none_of(unreadable_.begin(), unreadable_.end(),
                            [&](const Span& s) { return begin < s.end && s.begin < end; });
    }

    // Copies [address, address + out.size()) out of the regions; false if any byte is missing.
    bool copy_out(std::uint64_t address, std::span<std::uint8_t> out) const {
        std::size_t done = 0;
        while (done < out.size()) {
            const std::uint64_t at = address + done;
            auto it = regions_.upper_bound(at);
            if (it == regions_.begin()) return false;
            const Region& region = std::prev(it)->second;
            const std::uint64_t offset = at - region.info.base;
            if (offset >= region.bytes.size()) return false;
            const std::size_t n = std::min<std::size_t>(out.size() - done, region.bytes.size() - offset);
            if (!readable(region, at, at + n)) return false;
            count_untouched_reads(at, n);
            std::memcpy(out.data() + done, region.bytes.data() + offset, n);
            done += n;
        }
        return true;
    }

    std::uint32_t pid_;
    mutable std::mutex mutex_;
    std::map<std::uint64_t, Region> regions_;
    std::vector<Span> unreadable_;
    std::set<std::uint64_t> untouched_; // the addresses of untouched pages
    std::optional<std::string> denied_;
    std::vector<records::ProcessInfo> processes_;
    std::vector<records::ModuleInfo> modules_;
    std::atomic<bool> reads_fail_{false};
    std::atomic<bool> writes_fail_{false};
    std::atomic<bool> exited_{false};
    std::atomic<bool> untouched_known_{true};
    mutable std::atomic<std::size_t> untouched_reads_{0};
    mutable std::atomic<std::size_t> writes_{0};
    mutable std::atomic<std::size_t> read_calls_{0};
    std::atomic<std::uint64_t> identity_{1};
    std::uint64_t next_mapping_ = 1;
    mutable std::atomic<std::size_t> identity_queries_{0};
    mutable std::atomic<std::size_t> mapping_checks_{0};
};

} // namespace pv::memory::testing
