#include "memory/scanner.hpp"

#include "memory/scan_kernels.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>

namespace pv::memory {
namespace {

using records::DataType;
using records::MemoryMatch;
using records::ScanResult;

constexpr std::size_t result_cap = 10'000;

// A first scan reads each writable region in windows of this size, 16 read pieces each, so a
// worker's buffer stays the same size whatever the target's size.
constexpr std::size_t window_size = 16 * read_piece_size;

// How far ahead of the oldest unfinished window the workers may run: finished windows wait
// for it to be joined in order, holding their capped matches. Workers always may run a few
// windows ahead, and further while the waiting windows hold few matches (which is the rule
// once the first 10,000 are joined, or where matches are sparse).
constexpr std::size_t windows_ahead_always = 16;
constexpr std::size_t max_windows_ahead = 1024;
constexpr std::size_t waiting_matches_budget = 4 * result_cap;

// A next scan rereads its candidates in batches of this many, one gather read each.
constexpr std::size_t recheck_batch = 256;

// The changed/unchanged threshold, the same for every data type.
constexpr double change_threshold = 0.0001;

// The data-parallel pool that every scan runs on, created on first use.
tbb::task_arena& scan_pool() {
    static tbb::task_arena arena;
    return arena;
}

// Each pool thread's window buffer, obtained on its first window and reused by every scan.
std::uint8_t* thread_window_buffer() {
    thread_local std::unique_ptr<std::uint8_t[]> buffer;
    if (!buffer) buffer.reset(new std::uint8_t[window_size]);
    return buffer.get();
}

// What one window of a region gave.
struct WindowResult {
    std::size_t length = 0; // bytes the window covers
    std::size_t done = 0;   // bytes read: the region's read stops here when below length
    std::uint64_t hits = 0; // every hit wholly inside the bytes read
    std::vector<MemoryMatch> capped; // the first hits, as many as the cap leaves room for
    // The first and last (width - 1) bytes, for the values that straddle two windows.
    std::array<std::uint8_t, 8> head{};
    std::array<std::uint8_t, 8> tail{};
};

// A first scan over the writable regions: workers take windows in address order, and the
// finished windows are joined in that order as the oldest ones complete, so the capped matches
// are the first in address order however the work was split.
class FirstScan {
public:
    FirstScan(const ProcessAccess& access, std::uint32_t pid, const std::vector<MemoryRegion>& regions,
              const scan::Target& target)
        : access_(access), pid_(pid), target_(target), width_(records::data_type_width(target.type)),
          step_(scan::scan_step(target.type)) {
        constexpr std::array<std::uint8_t, 8> zeros{};
        zero_matches_ = scan::matches_target(target_, zeros.data());
        zero_value_ = scan::decode_value(target_.type, zeros.data());
        for (const MemoryRegion& region : regions) {
            if (!region.is_writable || region.size == 0) continue;
            regions_.push_back(region);
            first_window_.push_back(window_count_);
            window_count_ += (region.size + window_size - 1) / window_size;
        }
        region_stop_ = std::make_unique<std::atomic<std::uint64_t>[]>(regions_.size());
        for (std::size_t i = 0; i < regions_.size(); ++i) region_stop_[i] = no_stop;
        // Everything the join needs is obtained here, so that joining never allocates and a
        // worker that runs out of memory cannot leave the others waiting for its window.
        capped_.reserve(result_cap);
        finished_.resize(max_windows_ahead);
    }

    ScanResult run() {
        if (window_count_ > 0) {
            const int workers = scan_pool().max_concurrency();
            scan_pool().execute([&] {
                tbb::parallel_for(
                    tbb::blocked_range<int>(0, workers, 1), [&](const tbb::blocked_range<int>&) { work(); },
                    tbb::simple_partitioner());
            });
        }
        ScanResult result;
        result.matches = std::move(capped_);
        result.match_count = hits_;
        return result;
    }

private:
    static constexpr std::uint64_t no_stop = ~std::uint64_t{0};

    void work() {
        std::uint8_t* buffer = nullptr;
        try {
            buffer = thread_window_buffer();
        } catch (const std::bad_alloc&) {
            return; // this thread takes no window; the others scan them all
        }
        for (;;) {
            const std::uint64_t index = next_window_.fetch_add(1, std::memory_order_relaxed);
            if (index >= window_count_) return;
            {
                std::unique_lock lock(mutex_);
                joined_.wait(lock, [&] { return may_start(index); });
            }
            WindowResult result;
            try {
                result = scan_window(index, buffer);
            } catch (const std::bad_alloc&) {
                result = WindowResult{}; // memory ran short: the region's read stops here
                result.length = place(index).length;
                note_stop(index);
            }
            {
                std::lock_guard lock(mutex_);
                Finished& slot = finished_[index % max_windows_ahead];
                slot.window = std::move(result);
                slot.ready = true;
                waiting_matches_ += slot.window.capped.size();
                join_ready();
            }
            joined_.notify_all();
        }
    }

    // Whether window `index` may be scanned now. Called with the lock held. The oldest
    // unjoined window may always start, so the scan always makes progress.
    bool may_start(std::uint64_t index) const {
        if (index < next_to_join_ + windows_ahead_always) return true;
        return index < next_to_join_ + max_windows_ahead && waiting_matches_ < waiting_matches_budget;
    }

    void note_stop(std::uint64_t index) {
        const std::size_t region = region_of(index);
        const std::uint64_t in_region = index - first_window_[region];
        std::uint64_t stop = region_stop_[region].load(std::memory_order_relaxed);
        while (in_region < stop && !region_stop_[region].compare_exchange_weak(stop, in_region)) {
        }
    }

    std::size_t region_of(std::uint64_t index) const {
        const auto it = std::upper_bound(first_window_.begin(), first_window_.end(), index);
        return static_cast<std::size_t>(it - first_window_.begin()) - 1;
    }

    // Where window `index` lies: its region, its number within the region, address and length.
    struct Place {
        std::size_t region;
        std::uint64_t in_region;
        std::uint64_t address;
        std::size_t length;
    };
    Place place(std::uint64_t index) const {
        const std::size_t region = region_of(index);
        const std::uint64_t in_region = index - first_window_[region];
        const std::uint64_t offset = in_region * window_size;
        return {region, in_region, regions_[region].base + offset,
                static_cast<std::size_t>(std::min<std::uint64_t>(window_size, regions_[region].size - offset))};
    }

    WindowResult scan_window(std::uint64_t index, std::uint8_t* buffer) {
        const auto [region, in_region, address, length] = place(index);
        WindowResult result;
        result.length = length;
        // A window after one whose read stopped short lies past the end of the region's read.
        if (region_stop_[region].load(std::memory_order_relaxed) < in_region) return result;

        const std::size_t capped = capped_count_.load(std::memory_order_relaxed);
        const std::size_t keep = capped < result_cap ? result_cap - capped : 0;
        Untouched untouched{};
        const std::size_t pages = (result.length + untouched_page_size - 1) / untouched_page_size;
        result.done = regions_[region].demand_zero
                          ? access_.read_touched(pid_, regions_[region], address, {buffer, result.length},
                                                 {untouched.data(), pages})
                          : access_.read_into(pid_, address, {buffer, result.length});
        if (result.done < result.length) note_stop(index);
        const auto last = untouched.begin() + static_cast<std::ptrdiff_t>(pages);
        if (std::find(untouched.begin(), last, 1) != last)
            scan_sparse_window(address, buffer, keep, {untouched.data(), pages}, result);
        else
            result.hits = scan::scan_window({buffer, result.done}, address, target_, keep, result.capped);

        const std::size_t edge = width_ - 1;
        std::copy_n(buffer, std::min(edge, result.done), result.head.begin());
        if (result.done == result.length && result.length >= edge)
            std::copy_n(buffer + result.length - edge, edge, result.tail.begin());
        return result;
    }

    // Per page of a window, whether it was left out of the read as never written.
    using Untouched = std::array<std::uint8_t, window_size / untouched_page_size>;

    // Scans a window whose untouched pages (which hold zeros) were not read: each run of read
    // pages is scanned with the positions whose values run into the untouched pages beside it
    // (the bytes of those next to other runs are set to zero in the buffer first), and the
    // positions wholly inside untouched pages are counted as zeros. The matches are those of
    // one read of the whole window.
    void scan_sparse_window(std::uint64_t address, std::uint8_t* buffer, std::size_t keep,
                            std::span<const std::uint8_t> untouched, WindowResult& result) {
        const std::size_t length = result.length;
        // Runs of pages alike, as byte offsets [begin, end) of the window.
        struct Run {
            std::size_t begin, end;
            bool untouched;
        };
        std::array<Run, window_size / untouched_page_size> runs{};
        std::size_t run_count = 0;
        for (std::size_t page = 0; page < untouched.size(); ++page) {
            const std::size_t begin = page * untouched_page_size;
            const std::size_t end = std::min<std::size_t>(length, begin + untouched_page_size);
            const bool is_untouched = untouched[page] != 0;
            if (run_count != 0 && runs[run_count - 1].untouched == is_untouched) runs[run_count - 1].end = end;
            else runs[run_count++] = {begin, end, is_untouched};
        }
        for (std::size_t r = 0; r < run_count; ++r) {
            const Run& run = runs[r];
            if (!run.untouched) continue;
            // Only the bytes next to other runs are ever looked at.
            const std::size_t edge = std::min<std::size_t>(run.end - run.begin, 8);
            std::fill_n(buffer + run.begin, edge, std::uint8_t{0});
            std::fill_n(buffer + run.end - edge, edge, std::uint8_t{0});
        }

        for (std::size_t r = 0; r < run_count; ++r) {
            const Run& run = runs[r];
            if (!run.untouched) {
                // From the first position whose value reaches into this run to the last that
                // starts in it.
                const std::size_t first = run.begin == 0 ? 0 : round_up(run.begin - width_ + 1, step_);
                const std::size_t end = std::min(length, run.end + width_ - 1);
                result.hits +=
                    scan::scan_window({buffer + first, end - first}, address + first, target_, keep, result.capped);
                continue;
            }
            // Positions from the run's start to the first one that a touched run after it scans
            // (or to the last value that fits in the window) hold nothing but zeros.
            const std::size_t stop = r + 1 < run_count ? round_up(run.end - width_ + 1, step_)
                                     : length >= width_ ? length - width_ + 1
                                                        : 0;
            if (!zero_matches_ || stop <= run.begin) continue;
            const std::size_t count = (stop - run.begin + step_ - 1) / step_;
            result.hits += count;
            for (std::size_t i = 0; i < count && result.capped.size() < keep; ++i)
                result.capped.push_back({address + run.begin + i * step_, zero_value_, zero_value_, target_.type});
        }
    }

    static std::size_t round_up(std::size_t value, std::size_t step) { return (value + step - 1) / step * step; }

    // Joins every finished window that is next in address order. Called with the lock held.
    void join_ready() {
        for (;;) {
            Finished& slot = finished_[next_to_join_ % max_windows_ahead];
            if (!slot.ready) break;
            join(next_to_join_, slot.window);
            waiting_matches_ -= slot.window.capped.size();
            slot.ready = false;
            slot.window = WindowResult{};
            ++next_to_join_;
        }
        capped_count_.store(capped_.size(), std::memory_order_relaxed);
    }

    void join(std::uint64_t index, const WindowResult& window) {
        const Place at = place(index);
        const bool first_in_region = at.in_region == 0;
        if (first_in_region) region_cut_ = false;
        if (region_cut_) return;

        if (!first_in_region && previous_whole_ && window.done > 0) join_straddling(window);

        hits_ += window.hits;
        const std::size_t room = result_cap - std::min(result_cap, capped_.size());
        capped_.insert(capped_.end(), window.capped.begin(),
                       window.capped.begin() + static_cast<std::ptrdiff_t>(std::min(room, window.capped.size())));

        region_cut_ = window.done < window.length;
        previous_whole_ = !region_cut_;
        previous_tail_ = window.tail;
        previous_length_ = window.length;
        previous_address_ = at.address;
    }

    // Tests the positions of the previous window whose values run into this one.
    void join_straddling(const WindowResult& window) {
        const std::size_t edge = width_ - 1;
        const std::size_t available = std::min(edge, window.done);
        std::array<std::uint8_t, 16> joined{};
        std::copy_n(previous_tail_.begin(), edge, joined.begin());
        std::copy_n(window.head.begin(), available, joined.begin() + static_cast<std::ptrdiff_t>(edge));

        const std::size_t start = previous_length_ - edge;
        for (std::size_t p = (start + step_ - 1) / step_ * step_; p < previous_length_; p += step_) {
            if (p + width_ > previous_length_ + available) break;
            const std::uint8_t* bytes = joined.data() + (p - start);
            if (!scan::matches_target(target_, bytes)) continue;
            ++hits_;
            if (capped_.size() < result_cap) {
                const double value = scan::decode_value(target_.type, bytes);
                capped_.push_back({previous_address_ + p, value, value, target_.type});
            }
        }
    }

    const ProcessAccess& access_;
    const std::uint32_t pid_;
    const scan::Target target_;
    const std::size_t width_;
    const std::size_t step_;
    bool zero_matches_ = false; // whether a value of zero bytes equals the target
    double zero_value_ = 0;

    std::vector<MemoryRegion> regions_;
    std::vector<std::uint64_t> first_window_; // index of each region's first window
    std::uint64_t window_count_ = 0;
    // Per region, the lowest window whose read stopped short (no_stop if none yet).
    std::unique_ptr<std::atomic<std::uint64_t>[]> region_stop_;

    std::atomic<std::uint64_t> next_window_{0};
    std::atomic<std::size_t> capped_count_{0};

    std::mutex mutex_;
    std::condition_variable joined_;
    struct Finished {
        WindowResult window;
        bool ready = false;
    };
    std::vector<Finished> finished_; // a ring: window i waits in slot i % max_windows_ahead
    std::uint64_t next_to_join_ = 0;
    std::size_t waiting_matches_ = 0; // capped matches of finished windows not yet joined
    std::vector<MemoryMatch> capped_;
    std::uint64_t hits_ = 0;
    bool region_cut_ = false;
    bool previous_whole_ = false;
    std::array<std::uint8_t, 8> previous_tail_{};
    std::size_t previous_length_ = 0;
    std::uint64_t previous_address_ = 0;
};

enum class ConditionKind { Exact, Increased, Decreased, Changed, Unchanged, Between };

struct ScanCondition {
    ConditionKind kind = ConditionKind::Exact;
    double value = 0; // Exact
    double low = 0;   // Between
    double high = 0;
};

// Full Unicode lower-casing. Texts longer than this cannot lower-case to a condition word
// (lower-casing never gives fewer code points), so they are not converted.
constexpr std::size_t longest_condition_text = 64;

std::string lower_case(std::string_view text) {
    if (text.size() > longest_condition_text) return {};
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

// The condition words shared by both next scans; none for any other text.
std::optional<ConditionKind> payload_free_condition(const std::string& word) {
    if (word == "increased") return ConditionKind::Increased;
    if (word == "decreased") return ConditionKind::Decreased;
    if (word == "changed") return ConditionKind::Changed;
    if (word == "unchanged") return ConditionKind::Unchanged;
    return std::nullopt;
}

ScanCondition parse_condition(std::string_view text, std::optional<double> val1, std::optional<double> val2) {
    const std::string word = lower_case(text);
    if (const auto kind = payload_free_condition(word)) return {*kind};
    if (word == "between") return {ConditionKind::Between, 0, val1.value_or(0.0), val2.value_or(100.0)};
    return {ConditionKind::Exact, val1.value_or(0.0)};
}

ScanCondition parse_wizard_condition(std::string_view text, std::optional<double> exact_val) {
    if (const auto kind = payload_free_condition(lower_case(text))) return {*kind};
    return {ConditionKind::Exact, exact_val.value_or(0.0)};
}

constexpr std::array all_types = {DataType::Int32, DataType::Int64, DataType::Float,
                                  DataType::Double, DataType::Int16, DataType::Byte};

// Rechecks candidates against one condition; the Exact tests are prepared once per type.
class Recheck {
public:
    explicit Recheck(const ScanCondition& condition) : condition_(condition) {
        for (DataType type : all_types) exact_[index(type)] = scan::make_target(type, condition.value);
    }

    // Whether a candidate whose value was `previous` and now reads as `bytes` is kept.
    bool keeps(DataType type, const std::uint8_t* bytes, double previous, double& now) const {
        now = scan::decode_value(type, bytes);
        if (!std::isfinite(now)) return false; // only floats can be; such a value never matches
        switch (condition_.kind) {
        case ConditionKind::Exact: return scan::matches_target(exact_[index(type)], bytes);
        case ConditionKind::Increased: return now > previous;
        case ConditionKind::Decreased: return now < previous;
        case ConditionKind::Changed: return std::fabs(now - previous) > change_threshold;
        case ConditionKind::Unchanged: return std::fabs(now - previous) <= change_threshold;
        case ConditionKind::Between: return condition_.low <= now && now <= condition_.high;
        }
        return false;
    }

private:
    static std::size_t index(DataType type) { return static_cast<std::size_t>(type); }

    ScanCondition condition_;
    std::array<scan::Target, all_types.size()> exact_{};
};

// Each pool thread's gather-read buffers, reused by every next scan.
struct GatherBuffers {
    std::vector<GatherRange> ranges;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> ok;
};

void recheck_batch_of(const ProcessAccess& access, std::uint32_t pid, std::span<const MemoryMatch> batch,
                      const Recheck& recheck, std::vector<MemoryMatch>& survivors) {
    thread_local GatherBuffers buffers;
    buffers.ranges.clear();
    std::size_t total = 0;
    for (const MemoryMatch& candidate : batch) {
        const auto width = static_cast<std::uint32_t>(records::data_type_width(candidate.data_type));
        buffers.ranges.push_back({candidate.address, width});
        total += width;
    }
    buffers.bytes.resize(total);
    buffers.ok.assign(batch.size(), 0);
    access.read_gather(pid, buffers.ranges, buffers.bytes, buffers.ok);

    std::size_t offset = 0;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const MemoryMatch& candidate = batch[i];
        const std::uint8_t* bytes = buffers.bytes.data() + offset;
        offset += buffers.ranges[i].size;
        double now = 0;
        if (buffers.ok[i] && recheck.keeps(candidate.data_type, bytes, candidate.prev_value, now))
            survivors.push_back({candidate.address, now, now, candidate.data_type});
    }
}

// The next scan shared by both variants: survivors in input order, capped at the first 10,000.
ScanResult filter_matches(const ProcessAccess& access, std::uint32_t pid, std::span<const MemoryMatch> current,
                          const ScanCondition& condition) {
    ScanResult result;
    if (current.empty()) return result;
    const Recheck recheck(condition);
    const std::size_t batches = (current.size() + recheck_batch - 1) / recheck_batch;
    std::vector<std::vector<MemoryMatch>> survivors(batches);
    scan_pool().execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, batches, 1), [&](const tbb::blocked_range<std::size_t>& r) {
            for (std::size_t b = r.begin(); b != r.end(); ++b) {
                const std::size_t first = b * recheck_batch;
                recheck_batch_of(access, pid, current.subspan(first, std::min(recheck_batch, current.size() - first)),
                                 recheck, survivors[b]);
            }
        });
    });
    for (const auto& batch : survivors) {
        result.match_count += batch.size();
        const std::size_t room = result_cap - std::min(result_cap, result.matches.size());
        result.matches.insert(result.matches.end(), batch.begin(),
                              batch.begin() + static_cast<std::ptrdiff_t>(std::min(room, batch.size())));
    }
    return result;
}

} // namespace

Result<ScanResult> first_scan(const ProcessAccess& access, std::uint32_t pid, double target, DataType type) {
    const ScannedProcess process(access, pid);
    if (auto error = process.exited_error()) return Error{std::move(*error)};
    const std::vector<MemoryRegion> regions = access.list_memory_regions(pid);
    std::uint64_t total = 0;
    for (const MemoryRegion& region : regions) total += region.size;

    const scan::Target test = scan::make_target(type, target);
    ScanResult result;
    if (test.possible) result = FirstScan(access, pid, regions, test).run();
    result.total_scanned_bytes = total;
    if (auto error = process.error_after(result.match_count == 0)) return Error{std::move(*error)};
    return result;
}

ScanResult next_scan(const ProcessAccess& access, std::uint32_t pid, std::span<const MemoryMatch> current,
                     std::string_view condition, std::optional<double> val1, std::optional<double> val2) {
    return filter_matches(access, pid, current, parse_condition(condition, val1, val2));
}

Result<std::vector<MemoryMatch>> wizard_first_scan(const ProcessAccess& access, std::uint32_t pid, double target) {
    std::vector<MemoryMatch> joined;
    for (DataType type : {DataType::Int32, DataType::Float, DataType::Int64}) {
        Result<ScanResult> run = first_scan(access, pid, target, type);
        if (!run) return Error{run.error()};
        joined.insert(joined.end(), run->matches.begin(), run->matches.end());
    }
    return joined;
}

std::vector<MemoryMatch> wizard_next_scan(const ProcessAccess& access, std::uint32_t pid,
                                          std::span<const MemoryMatch> current, std::string_view condition,
                                          std::optional<double> exact_val) {
    return filter_matches(access, pid, current, parse_wizard_condition(condition, exact_val)).matches;
}

} // namespace pv::memory
