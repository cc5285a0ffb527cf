#include "cloud/runtime.hpp"

#include <thread>

namespace pv::cloud {

void post_task(std::function<void()> task) { std::thread(std::move(task)).detach(); }

} // namespace pv::cloud
