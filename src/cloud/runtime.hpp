// The asynchronous run time of the catalogue commands: a few worker threads ("cloud-worker") and
// one transfer thread ("cloud-transfer"), all created together on first use.
#pragma once

#include <cstddef>
#include <functional>

namespace pv::cloud {

// Threads that run posted tasks, besides the one thread that drives the transfers.
inline constexpr std::size_t worker_threads = 4;
// Transfers in progress at once; each may hold a connection and a name-resolving thread of
// libcurl's. Later ones wait their turn in the order in which they were added.
inline constexpr std::size_t max_transfers = 8;

// Runs `task` on one of the worker threads (the run time starts on the first call) and returns
// at once. Tasks start in the order posted but may run side by side; a task that throws is
// dropped without taking a worker down. A task must not wait for another task.
void post_task(std::function<void()> task);

// What the run time holds at the moment of the call.
struct RuntimeCounters {
    std::size_t transfers_running = 0;   // transfers that libcurl is driving
    std::size_t transfers_waiting = 0;   // transfers waiting for one of those places
};

// Starts the run time when it is not running yet.
RuntimeCounters runtime_counters();

} // namespace pv::cloud
