#include "memory/frozen_table.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace pv::memory {
namespace {

// Ids come from the front end; a seed drawn per table keeps their order unpredictable.
struct SeededHash {
    std::uint64_t seed = 0;
    std::size_t operator()(const std::string& id) const {
        std::uint64_t x = std::hash<std::string>{}(id) ^ seed;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return static_cast<std::size_t>(x ^ (x >> 31));
    }
};

std::uint64_t fresh_seed() {
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// One frozen value with what the writer needs to know about it.
struct Entry {
    Entry(const ProcessAccess& process_access, records::FrozenValue frozen, std::optional<std::uint64_t> made_for,
          std::optional<MappingIdentity> frozen_in)
        : access(&process_access), value(std::move(frozen)), identity(made_for), mapping(frozen_in) {}

    // Whether the writer has anything to write it into: a process and a mapping it was frozen in.
    bool live() const { return identity && mapping && !gone.load(); }

    const ProcessAccess* access;
    const records::FrozenValue value;
    // The identity of the process the value was frozen for; none when no process had its pid.
    const std::optional<std::uint64_t> identity;
    // The mapping its address lay in when it was frozen; none when nothing was mapped there.
    const std::optional<MappingIdentity> mapping;
    // Unfrozen or replaced: never written again.
    std::atomic<bool> removed{false};
    // Its pid was found naming another process, or its address lying in another mapping: what
    // it was frozen in has ended for good, so it is never written or looked at again.
    std::atomic<bool> gone{false};
};

// The writer's list of one process's live entries.
struct Group {
    const ProcessAccess* access = nullptr;
    std::uint32_t pid = 0;
    std::uint64_t identity = 0;
    std::vector<std::shared_ptr<Entry>> entries; // by address
    bool gone = false;                           // the pid names another process now
};

} // namespace

struct FrozenTable::State {
    State() : entries(16, SeededHash{fresh_seed()}) {}

    std::atomic<bool> running{true};
    mutable std::mutex mutex;
    bool broken = false;   // guarded by mutex
    std::uint64_t version = 0; // guarded by mutex; changes with every change of `entries`
    std::unordered_map<std::string, std::shared_ptr<Entry>, SeededHash> entries;

    // Held by the writer while it writes one process's entries. An unfreeze or a replacing
    // freeze takes it once after marking the old entry removed: a write in flight ends first,
    // and every later one sees the mark.
    std::mutex batch_mutex;

    // Held for a whole pass; guards what follows, which only passes use.
    std::mutex pass_mutex;
    std::uint64_t grouped_version = ~std::uint64_t{0};
    std::vector<Group> groups;
    std::vector<WriteRange> ranges;
    std::vector<Entry*> range_entries; // the entry of each range
    std::vector<std::uint8_t> ok;

    // Runs `work` under the lock unless the table is broken; a failure inside breaks it.
    template <typename Work>
    bool locked(Work&& work) {
        std::lock_guard lock(mutex);
        if (broken) return false;
        try {
            work();
            return true;
        } catch (...) {
            broken = true;
            return false;
        }
    }

    // Waits for a write in flight; called with `mutex` held after marking an entry removed.
    void wait_for_batch() { std::lock_guard batch(batch_mutex); }

    // Regroups the entries by process when they changed since the last pass (`mutex` held).
    // Entries known to be gone are left out for good.
    void regroup() {
        if (grouped_version == version) return;
        std::vector<std::shared_ptr<Entry>> live;
        live.reserve(entries.size());
        for (const auto& [id, entry] : entries)
            if (entry->live()) live.push_back(entry);
        std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
            if (a->access != b->access) return std::less<const ProcessAccess*>{}(a->access, b->access);
            return std::tuple(a->value.pid, *a->identity, a->value.address) <
                   std::tuple(b->value.pid, *b->identity, b->value.address);
        });
        groups.clear();
        for (auto& entry : live) {
            if (groups.empty() || groups.back().access != entry->access || groups.back().pid != entry->value.pid ||
                groups.back().identity != *entry->identity)
                groups.push_back({entry->access, entry->value.pid, *entry->identity, {}, false});
            groups.back().entries.push_back(std::move(entry));
        }
        grouped_version = version;
    }

    // Writes one process's live entries, each only into the mapping it was frozen in
    // (`batch_mutex` held); an entry found in another mapping is gone and leaves the group.
    // Answers false when the pid names another process now.
    bool write_group(Group& group) {
        ranges.clear();
        range_entries.clear();
        for (const auto& entry : group.entries) {
            if (entry->removed.load()) continue;
            ranges.push_back({entry->value.address, entry->value.bytes, &*entry->mapping});
            range_entries.push_back(entry.get());
        }
        // Entries all unfrozen: their access may be gone already.
        if (ranges.empty()) return true;
        const auto now = group.access->process_identity(group.pid);
        // No process has the pid now, or it cannot be asked: nothing to write this time.
        if (!now) return true;
        if (*now != group.identity) return false;
        ok.assign(ranges.size(), 0);
        group.access->write_ranges(group.pid, ranges, ok);
        bool moved = false;
        for (std::size_t i = 0; i < ok.size(); ++i) {
            if (ok[i] != mapping_changed) continue;
            range_entries[i]->gone.store(true);
            moved = true;
        }
        if (moved) std::erase_if(group.entries, [](const auto& entry) { return entry->gone.load(); });
        return true;
    }
};

void FrozenTable::run_pass(State& state) {
    std::lock_guard pass(state.pass_mutex);
    // A table destroyed while this pass waited is not written any more.
    if (!state.running.load()) return;
    try {
        {
            std::lock_guard lock(state.mutex);
            if (state.broken) return;
            state.regroup();
        }
        for (Group& group : state.groups) {
            std::lock_guard batch(state.batch_mutex);
            if (state.write_group(group)) continue;
            group.gone = true;
            for (const auto& entry : group.entries) entry->gone.store(true);
        }
        std::erase_if(state.groups, [](const Group& group) { return group.gone; });
    } catch (...) {
        // An escaped failure would end the process; it breaks the table instead.
        std::lock_guard lock(state.mutex);
        state.broken = true;
    }
}

void FrozenTable::write_passes(const std::shared_ptr<State>& state) {
    while (state->running.load()) {
        run_pass(*state);
        std::this_thread::sleep_for(freeze_pause);
    }
}

std::vector<std::uint8_t> int32_bytes(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

std::vector<std::uint8_t> float_bytes(float value) {
    return int32_bytes(std::bit_cast<std::int32_t>(value));
}

std::string int32_repr(std::int32_t value) { return std::to_string(value); }

std::string float_repr(float value) {
    // Fixed notation from the exact binary value: at most 39 integer digits, a sign, a point
    // and two decimals.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return {text, result.ptr};
}

FrozenTable::FrozenTable() : FrozenTable(true) {}

FrozenTable::FrozenTable(bool start_writer) : state_(std::make_shared<State>()) {
    if (start_writer) std::thread(write_passes, state_).detach();
}

std::unique_ptr<FrozenTable> FrozenTable::without_writer() {
    return std::unique_ptr<FrozenTable>(new FrozenTable(false));
}

void FrozenTable::write_pass() { run_pass(*state_); }

FrozenTable::~FrozenTable() {
    state_->running.store(false);
    // Waits out a pass in progress; later passes see `running` false.
    std::lock_guard pass(state_->pass_mutex);
}

void FrozenTable::freeze_bytes(const ProcessAccess& access, std::string id, std::uint32_t pid,
                               std::uint64_t address, std::vector<std::uint8_t> bytes, std::string value_repr) {
    State& state = *state_;
    state.locked([&] {
        const auto it = state.entries.find(id);
        if (it != state.entries.end()) {
            it->second->removed.store(true);
            state.wait_for_batch();
        }
        const auto identity = access.process_identity(pid);
        const auto mapping = identity ? access.mapping_identity(pid, address) : std::nullopt;
        static_cast<void>(access.write_memory(pid, address, bytes));
        auto entry = std::make_shared<Entry>(access, records::FrozenValue{id, pid, address, std::move(bytes),
                                                                          std::move(value_repr)},
                                             identity, mapping);
        if (it != state.entries.end()) it->second = std::move(entry);
        else state.entries.emplace(std::move(id), std::move(entry));
        ++state.version;
    });
}

void FrozenTable::freeze_int32(const ProcessAccess& access, std::string id, std::uint32_t pid,
                               std::uint64_t address, std::int32_t value) {
    freeze_bytes(access, std::move(id), pid, address, int32_bytes(value), int32_repr(value));
}

void FrozenTable::freeze_float(const ProcessAccess& access, std::string id, std::uint32_t pid,
                               std::uint64_t address, float value) {
    freeze_bytes(access, std::move(id), pid, address, float_bytes(value), float_repr(value));
}

bool FrozenTable::unfreeze(std::string_view id) {
    bool removed = false;
    state_->locked([&] {
        const auto it = state_->entries.find(std::string(id));
        if (it == state_->entries.end()) return;
        it->second->removed.store(true);
        state_->entries.erase(it);
        ++state_->version;
        state_->wait_for_batch();
        removed = true;
    });
    return removed;
}

std::vector<records::FrozenValue> FrozenTable::list() const {
    std::vector<records::FrozenValue> out;
    if (!state_->locked([&] {
            out.reserve(state_->entries.size());
            for (const auto& [id, entry] : state_->entries) out.push_back(entry->value);
        }))
        out.clear();
    return out;
}

} // namespace pv::memory
