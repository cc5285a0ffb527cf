// The desktop shell on GTK 3 and WebKitGTK: builds the application from its context, its logging
// facility and its command handler, and runs the window event loop.
#pragma once

#include "records/result.hpp"
#include "shell/context.hpp"
#include "shell/ipc.hpp"
#include "shell/log.hpp"

#include <memory>
#include <optional>
#include <string>

namespace pv::shell {

class App;

class Builder {
public:
    Builder() = default;

    // Adds the logging facility (the only plugin this shell knows).
    Builder& plugin(LogFacility logging);
    // The handler of every command the page sends.
    Builder& invoke_handler(InvokeHandler handler);

    // Builds the application: the manager, the window event loop (which needs a display), then the
    // plugins (the log folder and file). An error text on any failure; nothing is shown then.
    Result<std::unique_ptr<App>> build(Context context);

private:
    std::optional<LogFacility> logging_;
    InvokeHandler handler_;
};

class App {
public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the configured window once the loop is ready and runs the loop until it closes.
    // Answers the exit status (0), or an error text when the window cannot be created.
    Result<int> run();

private:
    friend class Builder;
    struct State;
    explicit App(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace pv::shell
