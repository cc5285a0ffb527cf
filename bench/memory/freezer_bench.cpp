// Cost of the freezer in a target with many mappings: one writer pass, one freeze, and a pass
// over entries whose process has ended.
#include "bench_target.hpp"
#include "memory/frozen_table.hpp"
#include "memory/process.hpp"
#include "memory/target_process.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using pv::memory::FrozenTable;
using pv::memory::system_process_access;
using pv::memory::testing::TargetProcess;

// 6,000 single-page mappings in the target besides its usual ones; 1,000 frozen values.
constexpr std::uint64_t mappings = 6000;
constexpr std::uint64_t entries = 1000;

std::unique_ptr<TargetProcess> start_mapped_target() {
    return pv::bench::start_target({"--mappings", std::to_string(mappings)});
}

TargetProcess& target() {
    static const std::unique_ptr<TargetProcess> process = start_mapped_target();
    return *process;
}

// Entry k sits in read-write page 6k of the "many" region, so the entries are spread over
// its whole range and lie in 1,000 different mappings.
std::uint64_t entry_address(const TargetProcess& process, std::uint64_t k) {
    const std::uint64_t page = process.info().at("page_size").get<std::uint64_t>();
    return process.region("many").base + 6 * k * page + 4 * (k % 16);
}

void freeze_all(FrozenTable& table, const TargetProcess& process) {
    for (std::uint64_t k = 0; k < entries; ++k)
        table.freeze_int32(system_process_access(), "cheat-" + std::to_string(k), process.pid(), entry_address(process, k),
                           static_cast<std::int32_t>(k));
}

// One writer pass over 1,000 entries of one live process.
void BM_FreezerPass(benchmark::State& state) {
    const auto table = FrozenTable::without_writer();
    freeze_all(*table, target());
    for (auto _ : state) table->write_pass();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries));
}
BENCHMARK(BM_FreezerPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// One freeze command's work: a new entry and its first write.
void BM_Freeze(benchmark::State& state) {
    const auto table = FrozenTable::without_writer();
    std::uint64_t k = 0;
    for (auto _ : state) {
        table->freeze_int32(system_process_access(), "cheat-" + std::to_string(k), target().pid(), entry_address(target(), k % entries), 1);
        ++k;
    }
}
BENCHMARK(BM_Freeze)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A writer pass over 1,000 entries whose process has ended.
void BM_FreezerPassAfterExit(benchmark::State& state) {
    const auto table = FrozenTable::without_writer();
    const auto gone = start_mapped_target();
    freeze_all(*table, *gone);
    gone->finish();
    for (auto _ : state) table->write_pass();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries));
}
BENCHMARK(BM_FreezerPassAfterExit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
