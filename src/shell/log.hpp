// The shell's logging facility: every line to standard output and to one size-limited log file,
// with UTC time stamps; GLib, GTK and WebKit messages are routed into it.
#pragma once

#include "records/result.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace pv::shell {

enum class LogLevel { Error, Warn, Info, Debug, Trace };

struct LogSettings {
    // Created with its parents when missing; empty: the application's log folder
    // (default_log_folder of its identifier).
    std::filesystem::path folder;
    std::string file_name;  // empty: the product name followed by ".log"
    std::uintmax_t max_file_size = 40'000;
};

// <data home>/<identifier>/logs, where the data home is $XDG_DATA_HOME when it is an absolute path,
// else $HOME/.local/share.
std::filesystem::path default_log_folder(std::string_view identifier);

// The per-user data and cache homes of the XDG rules ($XDG_DATA_HOME, $XDG_CACHE_HOME, falling back
// to ~/.local/share and ~/.cache).
std::filesystem::path user_data_home();
std::filesystem::path user_cache_home();

// One log line as both targets write it: "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message\n", UTC.
std::string format_log_line(std::int64_t unix_seconds, LogLevel level, std::string_view target,
                            std::string_view message);

class LogFacility {
public:
    explicit LogFacility(LogSettings settings) : settings_(std::move(settings)) {}

    const LogSettings& settings() const { return settings_; }
    LogSettings& settings() { return settings_; }

    // Creates the folder, opens the file to append (emptying it first when it already holds
    // max_file_size bytes or more) and installs the facility as the process's logger; from then on
    // log() writes to it. An error text when the folder or the file cannot be made.
    Result<std::monostate> start();

    // Routes GLib's structured and classic log messages (GLib, GTK, WebKit) into the facility.
    // At most once per process.
    static void route_glib_messages();

private:
    LogSettings settings_;
};

// Writes one line through the installed facility (nothing before one is started). Any thread.
void log(LogLevel level, std::string_view target, std::string_view message);

// Writes out what the targets hold; called before the process exits.
void flush_logs();

// Uninstalls the facility and closes its file (tests start several in one process).
void stop_logging();

} // namespace pv::shell
