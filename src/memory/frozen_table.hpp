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

// One table with its writer thread, which writes every entry into its process, then pauses,
// for as long as the table exists. Each entry is written through the access it was frozen with,
// and only while its pid still names the program it was frozen for and its address still lies
// in the mapping it lay in then: an entry whose process has been replaced by another with the
// same pid or has run another program, whose mapping has been replaced or unmapped, or that was
// frozen when no process had its pid or nothing was mapped at its address, stays listed and is
// never written by the writer. A pass checks each process's mappings once for all of its
// entries, and writes without holding the table's lock. When a holder of the lock
// fails while holding it, or a pass fails, the table is broken for good: freezes do nothing,
// unfreezes answer false, lists are empty and the writer skips its passes.
class FrozenTable {
public:
    // Starts the writer, detached. Throws std::system_error when the thread cannot be started.
    FrozenTable();
    // Only tables made for tests are destroyed: the writer stops before its next pass, and no
    // access is used by the table after the destructor returns.
    ~FrozenTable();
    FrozenTable(const FrozenTable&) = delete;
    FrozenTable& operator=(const FrozenTable&) = delete;

    // Writes `bytes` once at once (whatever the write answers), then records the entry,
    // replacing any entry with the same id; the replaced entry is never written again once this
    // returns. `access` must outlive the entry: until it is unfrozen or replaced, or the table
    // is destroyed.
    void freeze_bytes(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                      std::vector<std::uint8_t> bytes, std::string value_repr);
    void freeze_int32(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                      std::int32_t value);
    void freeze_float(const ProcessAccess& access, std::string id, std::uint32_t pid, std::uint64_t address,
                      float value);
    // True if an entry with that id was removed; once this returns it is never written again.
    // The target keeps the last value written.
    bool unfreeze(std::string_view id);
    // Copies of every entry, in no particular order.
    std::vector<records::FrozenValue> list() const;

    // A table with no writer thread: its passes run only when write_pass is called (tests and
    // benchmarks that look at what one pass does).
    static std::unique_ptr<FrozenTable> without_writer();
    // Runs one writer pass on the calling thread, as the writer does before each pause.
    void write_pass();

private:
    struct State;
    explicit FrozenTable(bool start_writer);
    static void write_passes(const std::shared_ptr<State>& state);
    static void run_pass(State& state);

    std::shared_ptr<State> state_;
};

} // namespace pv::memory
