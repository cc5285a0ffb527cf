#include "lib/startup.hpp"

#include "lib/commands.hpp"
#include "memory/process.hpp"
#include "shell/app.hpp"
#include "shell/log.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <source_location>
#include <string_view>

namespace pv::lib {
namespace {

constexpr std::string_view fatal_run_text = "error while running Pistonveil application";
constexpr std::string_view fatal_thread_text = "unable to create thread with 8MiB stack";
constexpr std::string_view context_failed_text = "the generated application context failed during its creation";
constexpr std::string_view unknown_failure_text = "a value that is no exception was thrown";
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "gen-app-context";  // at most 15 characters
constexpr int fatal_status = 101;

std::string_view source_path(const std::source_location& where) {
    const std::string_view file = where.file_name();
    const std::size_t at = file.rfind("src/lib/");
    return at == std::string_view::npos ? file : file.substr(at);
}

// The running thread's name for the fatal report, as the program records it. The main thread is
// not renamed, so that the process keeps its own name in ps, top and pgrep.
thread_local const char* thread_name = nullptr;

std::string_view current_thread_name() { return thread_name != nullptr ? thread_name : "<unnamed>"; }

// Writes "thread '<name>' failed at <file>:<line>:<column>:" and the message to standard error.
void report_fatal(std::string_view message, const std::source_location& where) {
    const std::string report = fmt::format("thread '{}' failed at {}:{}:{}:\n{}\n", current_thread_name(),
                                           source_path(where), where.line(), where.column(), message);
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
}

// Nothing is torn down in order: the process ends with what it holds, after the logs are written.
[[noreturn]] void end_process(int status) {
    shell::flush_logs();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

[[noreturn]] void fatal(std::string_view text, std::string_view debug,
                        const std::source_location& where = std::source_location::current()) {
    report_fatal(fmt::format("{}: {}", text, debug), where);
    end_process(fatal_status);
}

struct ContextThread {
    std::optional<Result<shell::Context>> result;
};

void* context_thread_main(void* data) {
    thread_name = context_thread_name;
    pthread_setname_np(pthread_self(), context_thread_name);
    static_cast<ContextThread*>(data)->result.emplace(context_creation_thread());
    return nullptr;
}

// Builds the context on its own thread with an 8 MiB stack and waits for it.
shell::Context build_context() {
    ContextThread thread;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t handle{};
    if (error == 0) error = pthread_create(&handle, &attributes, context_thread_main, &thread);
    pthread_attr_destroy(&attributes);
    if (error != 0) fatal(fatal_thread_text, fmt::format("{} (os error {})", std::strerror(error), error));
    pthread_join(handle, nullptr);
    if (!thread.result || !*thread.result) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(context_failed_text.size()), context_failed_text.data());
        end_process(fatal_status);
    }
    return std::move(**thread.result);
}

} // namespace

Result<shell::Context> context_creation_thread() {
    try {
        return shell::create_generated_context();
    } catch (const std::exception& error) {
        report_fatal(error.what(), std::source_location::current());
        return Error{error.what()};
    } catch (...) {
        // Anything else thrown must not escape the thread, which would abort the process.
        report_fatal(unknown_failure_text, std::source_location::current());
        return Error{std::string(unknown_failure_text)};
    }
}

void run() {
    thread_name = "main";
    (void)memory::system_process_access().enable_debug_privilege();

    shell::Builder builder;
    // Standard output and <product name>.log in the application's log folder, every level.
    shell::LogSettings logging;
    logging.max_file_size = 40'000;
    builder.plugin(shell::LogFacility(std::move(logging)));
    builder.invoke_handler(dispatch_command);

    auto app = builder.build(build_context());
    if (!app) fatal(fatal_run_text, app.error());
    auto status = (*app)->run();
    if (!status) fatal(fatal_run_text, status.error());
    end_process(*status);
}

} // namespace pv::lib
