// The frozen-value table: values that a writer thread keeps writing into their processes.
#pragma once

#include "memory/process.hpp"
#include "records/records.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pv::memory {

// The pause after each writer pass.
inline constexpr std::chrono::milliseconds freeze_pause{50};

// The 4 little-endian bytes of the value and its display text ("-5"; "0.12", "-0.00", "inf").
std::vector<std::uint8_t> int32_bytes(std::int32_t value);
std::vector<std::uint8_t> float_bytes(float value);
std::string int32_repr(std::int32_t value);
std::string float_repr(float value);

// One table with its writer thread, which writes every entry through `access`, then pauses,
// for as long as the table exists. The thread holds the table's lock for a whole pass. When a
// holder of the lock fails while holding it, the table is broken for good: freezes do nothing,
// unfreezes answer false, lists are empty and the writer skips its passes.
class FrozenTable {
public:
    // Starts the writer, detached. Throws std::system_error when the thread cannot be started.
    explicit FrozenTable(const ProcessAccess& access);
    // Only tables made for tests are destroyed: the writer stops before its next pass and
    // never touches `access` again.
    ~FrozenTable();
    FrozenTable(const FrozenTable&) = delete;
    FrozenTable& operator=(const FrozenTable&) = delete;

    // Writes `bytes` once at once (whatever the write answers), then records the entry,
    // replacing any entry with the same id.
    void freeze_bytes(std::string id, std::uint32_t pid, std::uint64_t address, std::vector<std::uint8_t> bytes,
                      std::string value_repr);
    void freeze_int32(std::string id, std::uint32_t pid, std::uint64_t address, std::int32_t value);
    void freeze_float(std::string id, std::uint32_t pid, std::uint64_t address, float value);
    // True if an entry with that id was removed; the target keeps the last value written.
    bool unfreeze(std::string_view id);
    // Copies of every entry, in no particular order.
    std::vector<records::FrozenValue> list() const;

    // A table with no writer thread: its passes run only when write_pass is called (tests and
    // benchmarks that look at what one pass does).
    static std::unique_ptr<FrozenTable> without_writer(const ProcessAccess& access);
    // Runs one writer pass on the calling thread, as the writer does before each pause.
    void write_pass();

private:
    struct State;
    FrozenTable(const ProcessAccess& access, bool start_writer);
    static void write_passes(const std::shared_ptr<State>& state);
    static void run_pass(State& state);

    std::shared_ptr<State> state_;
};

} // namespace pv::memory
