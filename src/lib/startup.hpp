// Start-up: the whole life of the process, from the debug privilege to the end of the event loop.
#pragma once

#include "records/result.hpp"
#include "shell/context.hpp"

namespace pv::lib {

// Runs the program: enables the debug privilege (whatever it answers), prepares the shell with
// its logging facility and the command table, builds the application context on a thread with
// an 8 MiB stack, builds the application and runs its event loop. Ends the process with status 0
// when the window closes, or with 101 after a fatal report on standard error.
[[noreturn]] void run();

// The body of the context thread: the generated application context, or the text of the failure
// that stopped its creation.
Result<shell::Context> context_creation_thread();

} // namespace pv::lib
