#include "memory/frozen_table.hpp"

#include <atomic>
#include <bit>
#include <charconv>
#include <mutex>
#include <random>
#include <thread>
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

} // namespace

struct FrozenTable::State {
    explicit State(const ProcessAccess& process_access)
        : access(process_access), entries(16, SeededHash{fresh_seed()}) {}

    const ProcessAccess& access;
    std::atomic<bool> running{true};
    mutable std::mutex mutex;
    bool broken = false; // guarded by mutex
    std::unordered_map<std::string, records::FrozenValue, SeededHash> entries;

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
};

void FrozenTable::run_pass(State& state) {
    std::lock_guard lock(state.mutex);
    // A table destroyed while this pass waited for the lock is not written any more.
    if (!state.running.load() || state.broken) return;
    try {
        for (const auto& [id, value] : state.entries)
            static_cast<void>(state.access.write_memory(value.pid, value.address, value.bytes));
    } catch (...) {
        // An escaped failure would end the process; it breaks the table instead.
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

FrozenTable::FrozenTable(const ProcessAccess& access) : FrozenTable(access, true) {}

FrozenTable::FrozenTable(const ProcessAccess& access, bool start_writer) : state_(std::make_shared<State>(access)) {
    if (start_writer) std::thread(write_passes, state_).detach();
}

std::unique_ptr<FrozenTable> FrozenTable::without_writer(const ProcessAccess& access) {
    return std::unique_ptr<FrozenTable>(new FrozenTable(access, false));
}

void FrozenTable::write_pass() { run_pass(*state_); }

FrozenTable::~FrozenTable() {
    state_->running.store(false);
    // Waits out a pass in progress; later passes see `running` false under the lock.
    std::lock_guard lock(state_->mutex);
}

void FrozenTable::freeze_bytes(std::string id, std::uint32_t pid, std::uint64_t address,
                               std::vector<std::uint8_t> bytes, std::string value_repr) {
    State& state = *state_;
    state.locked([&] {
        static_cast<void>(state.access.write_memory(pid, address, bytes));
        records::FrozenValue value{id, pid, address, std::move(bytes), std::move(value_repr)};
        state.entries.insert_or_assign(std::move(id), std::move(value));
    });
}

void FrozenTable::freeze_int32(std::string id, std::uint32_t pid, std::uint64_t address, std::int32_t value) {
    freeze_bytes(std::move(id), pid, address, int32_bytes(value), int32_repr(value));
}

void FrozenTable::freeze_float(std::string id, std::uint32_t pid, std::uint64_t address, float value) {
    freeze_bytes(std::move(id), pid, address, float_bytes(value), float_repr(value));
}

bool FrozenTable::unfreeze(std::string_view id) {
    bool removed = false;
    state_->locked([&] { removed = state_->entries.erase(std::string(id)) != 0; });
    return removed;
}

std::vector<records::FrozenValue> FrozenTable::list() const {
    std::vector<records::FrozenValue> out;
    if (!state_->locked([&] {
            out.reserve(state_->entries.size());
            for (const auto& [id, value] : state_->entries) out.push_back(value);
        }))
        out.clear();
    return out;
}

} // namespace pv::memory
