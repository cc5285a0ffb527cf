// The asynchronous run time of the catalogue commands: one thread, created on first use.
#pragma once

#include <functional>

namespace pv::cloud {

// Runs `task` on the run time's thread (started on the first call) and returns at once.
// Tasks run one after the other; a task must not block (exchanges run on the same thread).
void post_task(std::function<void()> task);

} // namespace pv::cloud
