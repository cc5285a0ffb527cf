// Throughput of the Linux reads against the test target: whole-region reads and gather reads.
#include "bench_target.hpp"
#include "memory/process.hpp"
#include "memory/target_process.hpp"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using pv::memory::GatherRange;
using pv::memory::system_process_access;
using pv::memory::testing::TargetProcess;

constexpr std::uint64_t resident_mb = 256;

// One target for every benchmark, its pages touched by the target itself.
TargetProcess& target() {
    static const std::unique_ptr<TargetProcess> process =
        pv::bench::start_target({"--resident-mb", std::to_string(resident_mb)});
    return *process;
}

// Reads the whole resident region in windows of the given size, like a first scan.
void BM_ReadInto(benchmark::State& state) {
    const auto region = target().region("resident");
    std::vector<std::uint8_t> window(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (std::uint64_t at = region.base; at < region.end(); at += window.size())
            benchmark::DoNotOptimize(system_process_access().read_into(target().pid(), at, window));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(region.size));
}
BENCHMARK(BM_ReadInto)->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// One gather read of `ranges`, each of 4 bytes, an iteration.
void time_gather(benchmark::State& state, const std::vector<GatherRange>& ranges) {
    std::vector<std::uint8_t> out(ranges.size() * 4);
    std::vector<std::uint8_t> ok(ranges.size());
    for (auto _ : state) {
        system_process_access().read_gather(target().pid(), ranges, out, ok);
        benchmark::DoNotOptimize(ok.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ranges.size()));
}

// Reads 4-byte values spread over the region, like a next scan; one in every range(1) of them
// unmapped (none for 0), since each failure ends a system call early.
void BM_ReadGather(benchmark::State& state) {
    const auto region = target().region("resident");
    const auto hole = target().region("unmapped");
    const auto every = static_cast<std::uint64_t>(state.range(1));
    std::vector<GatherRange> ranges;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(state.range(0)); ++i)
        ranges.push_back(every != 0 && i % every == every - 1
                             ? GatherRange{hole.base, 4}
                             : GatherRange{region.base + (i * 4099 * 4) % region.size, 4});
    time_gather(state, ranges);
}
// Dense candidates, as after a first scan for a common value: every 4-byte step of the region.
void BM_ReadGatherDense(benchmark::State& state) {
    const auto region = target().region("resident");
    std::vector<GatherRange> ranges;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(state.range(0)); ++i)
        ranges.push_back({region.base + i * 4, 4});
    time_gather(state, ranges);
}
BENCHMARK(BM_ReadGatherDense)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_ReadGather)->Args({100000, 0})->Args({100000, 1000})->Args({100000, 10})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same values read one read_memory each, for comparison.
void BM_ReadOneByOne(benchmark::State& state) {
    const auto region = target().region("resident");
    const auto count = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        for (std::uint64_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(system_process_access().read_memory(
                target().pid(), region.base + (i * 4099 * 4) % region.size, 4));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_ReadOneByOne)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
