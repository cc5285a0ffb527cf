// The test target as the memory benchmarks start it: a child process with their arguments.
#pragma once

#include "memory/target_process.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pv::bench {

// Starts the test target with `args` (such as "--mappings", "6000") and waits for its start-up
// line; throws std::runtime_error when it cannot be started. Kept in a function-local static, one
// target serves every benchmark of the binary and is stopped at exit.
inline std::unique_ptr<memory::testing::TargetProcess> start_target(std::vector<std::string> args) {
    memory::testing::TargetOptions options;
    options.args = std::move(args);
    return std::make_unique<memory::testing::TargetProcess>(std::move(options));
}

} // namespace pv::bench
