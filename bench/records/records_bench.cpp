// Benchmarks of the records' JSON form at the sizes the commands meet: a scan answer of 10,000
// matches, the matches sent back with a next scan, and a catalogue index body.
#include "records/json_write.hpp"
#include "records/text_reader.hpp"
#include "records/value_reader.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

using namespace pv::records;

// Builds `count` Float matches 4 bytes apart, each holding i * 0.75 in both value fields;
// match_count is three times the list's length, so the answer carries a count larger than the list
// it holds.
ScanResult scan_result(std::size_t count) {
    ScanResult result;
    for (std::size_t i = 0; i < count; ++i) {
        const double value = static_cast<double>(i) * 0.75;
        result.matches.push_back({0x7ff600000000 + i * 4, value, value, DataType::Float});
    }
    result.total_scanned_bytes = 1ULL << 32;
    result.match_count = count * 3;
    return result;
}

// Sums the text's size over every iteration, so the reported rate is bytes of JSON written per
// second for a 10,000-match answer.
void write_scan_result(benchmark::State& state) {
    const ScanResult result = scan_result(10000);
    std::size_t bytes = 0;
    for (auto _ : state) {
        // A new string each iteration, so its allocation and growth are timed along with the
        // writing.
        const std::string json = scan_result_to_json(result);
        bytes += json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(write_scan_result);

void read_memory_matches(benchmark::State& state) {
    // The text is parsed into a tree once, outside the loop, so only the step from tree to records
    // is timed.
    const auto values = nlohmann::json::parse(memory_matches_to_json(scan_result(10000).matches));
    for (auto _ : state) {
        auto matches = deserialize_memory_matches_from_value(values);
        benchmark::DoNotOptimize(matches);
    }
    // Each iteration reads the same 10,000 matches, so items per second counts matches read.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(read_memory_matches);

void read_cloud_index(benchmark::State& state) {
    // A body of 1,000 entries is built and written once; each iteration then reads the whole text
    // back into records.
    CloudIndexResponse index{"1.0", "2024-05-01", 1000, {}};
    for (std::uint64_t i = 0; i < 1000; ++i) {
        index.trainers.push_back({"game_" + std::to_string(i), "A Game Title", "Game-Win64-Shipping.exe", "1.2.3",
                                  "Forge", i % 40, "https://img.example/cover.png"});
    }
    const std::string body = cloud_index_response_to_json(index);
    for (auto _ : state) {
        auto read = deserialize_cloud_index_response(body);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
BENCHMARK(read_cloud_index);

} // namespace

BENCHMARK_MAIN();
