// Hands work to the thread that runs the GTK main loop, the only thread where WebKit's objects may
// be touched.
#pragma once

#include <functional>

namespace pv::shell {

// Runs `work` on the thread that owns the default GLib main context: at once when the caller is
// that thread, else from the loop's next iteration. Never runs it on the calling thread otherwise,
// even when the loop happens to be idle. May be called from any thread.
void run_on_main(std::function<void()> work);

// Runs `work` on that thread from the loop's next iteration, also when the caller is that thread.
// May be called from any thread.
void run_on_main_later(std::function<void()> work);

} // namespace pv::shell
