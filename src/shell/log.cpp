/*
 * Implements the logging facility on spdlog. start() builds a standard-output sink and a
 * SizeLimitedFileSink, gives both a LineFormatter that writes format_log_line's text, and installs
 * them in a process-wide Installed state. log() creates one spdlog logger per target name on first
 * use, sharing those sinks, and holds the state's mutex only to find or make that logger. GLib's
 * writer function is redirected into log(). stop_logging empties the state, after which log()
 * writes nothing; a later start() replaces the sinks and drops the old loggers.
 */
#include "shell/log.hpp"

#include <fmt/format.h>
#include <glib.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace pv::shell {
namespace {

std::string_view level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    // Trace breaks out so that it, and any value outside the enum, ends in "TRACE".
    case LogLevel::Trace: break;
    }
    return "TRACE";
}

LogLevel from_spdlog(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::trace: return LogLevel::Trace;
    case spdlog::level::debug: return LogLevel::Debug;
    case spdlog::level::info: return LogLevel::Info;
    case spdlog::level::warn: return LogLevel::Warn;
    // err, critical and off all become Error.
    default: return LogLevel::Error;
    }
}

spdlog::level::level_enum to_spdlog(LogLevel level) {
    switch (level) {
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Warn: return spdlog::level::warn;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Trace: break;
    }
    return spdlog::level::trace;
}

class LineFormatter final : public spdlog::formatter {
public:
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        // Whole seconds only; the sub-second part is dropped.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(msg.time.time_since_epoch()).count();
        const std::string line = format_log_line(static_cast<std::int64_t>(seconds), from_spdlog(msg.level),
                                                 {msg.logger_name.data(), msg.logger_name.size()},
                                                 {msg.payload.data(), msg.payload.size()});
        dest.append(line.data(), line.data() + line.size());
    }
    // The formatter holds no state, so a fresh one is a full clone.
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

// The file target: before a line that would take the file past the limit, the file is deleted and
// begun anew, so there is only ever one file and it never holds much more than the limit.
class SizeLimitedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    static Result<std::shared_ptr<SizeLimitedFileSink>> open(std::filesystem::path path, std::uintmax_t limit) {
        std::error_code ec;
        const std::uintmax_t existing = std::filesystem::file_size(path, ec);
        // A file at or past the limit is removed before it is opened. A file_size error, such as a
        // missing file, leaves the path alone.
        if (!ec && existing >= limit) std::filesystem::remove(path, ec);
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (file == nullptr)
            return Error{fmt::format("cannot open the log file {}: {}", path.string(), std::generic_category().message(errno))};
        // ftell after seeking to the end gives the bytes already in the file; a failed ftell (-1)
        // counts as 0. Counting those bytes makes the limit hold across runs.
        std::fseek(file, 0, SEEK_END);
        const long at = std::ftell(file);
        auto sink = std::shared_ptr<SizeLimitedFileSink>(new SizeLimitedFileSink(std::move(path), limit, file));
        sink->size_ = at > 0 ? static_cast<std::uintmax_t>(at) : 0;
        return sink;
    }

    ~SizeLimitedFileSink() override {
        if (file_ != nullptr) std::fclose(file_);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        // With limit 40000, size 39950 and an 80-byte line, the file begins anew before the write.
        // A single line longer than the limit still goes into the fresh file.
        if (size_ + line.size() > limit_) begin_anew();
        // When reopening failed, the line is dropped.
        if (file_ == nullptr) return;
        // Counts only the bytes fwrite actually wrote.
        size_ += std::fwrite(line.data(), 1, line.size(), file_);
        // Flushes each line so the file holds it even if the process ends abruptly.
        std::fflush(file_);
    }

    void flush_() override {
        if (file_ != nullptr) std::fflush(file_);
    }

private:
    SizeLimitedFileSink(std::filesystem::path path, std::uintmax_t limit, std::FILE* file)
        : path_(std::move(path)), limit_(limit), file_(file) {}

    // spdlog's base_sink holds its mutex around sink_it_, so this reopening runs under it.
    void begin_anew() {
        if (file_ != nullptr) std::fclose(file_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        // "wb" creates the file empty.
        file_ = std::fopen(path_.c_str(), "wb");
        size_ = 0;
    }

    std::filesystem::path path_;
    std::uintmax_t limit_;
    std::FILE* file_;
    std::uintmax_t size_ = 0;
};

// The installed facility: the shared targets and one spdlog logger per target name.
struct Installed {
    // Guards both sinks and loggers.
    std::mutex mutex;
    std::vector<spdlog::sink_ptr> sinks;
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Installed& installed() {
    static Installed* state = new Installed;  // outlives every thread that may still log at exit
    return *state;
}

std::filesystem::path home_relative(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    // Only an absolute value counts; a relative or empty one falls back.
    if (value != nullptr && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    // When HOME is unset or empty, GLib's own home directory is used.
    return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : g_get_home_dir()) / fallback;
}

LogLevel from_glib(GLogLevelFlags level) {
    // Anything that is not error, critical, warning, message or info, such as debug, becomes
    // Debug.
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return LogLevel::Error;
    if (level & G_LOG_LEVEL_WARNING) return LogLevel::Warn;
    if (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return LogLevel::Info;
    return LogLevel::Debug;
}

GLogWriterOutput write_glib_message(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    std::string_view domain = "GLib";
    std::string_view message;
    for (gsize i = 0; i < count; ++i) {
        const std::string_view key = fields[i].key;
        // A negative length means a NUL-terminated string; a null value in that case is skipped. A
        // length of zero or more is a byte count, and that text need not be terminated.
        if (fields[i].length < 0 && fields[i].value == nullptr) continue;
        const auto* value = static_cast<const char*>(fields[i].value);
        const std::string_view text = fields[i].length < 0 ? std::string_view(value)
                                                           : std::string_view(value, static_cast<std::size_t>(fields[i].length));
        if (key == "GLIB_DOMAIN") domain = text;
        else if (key == "MESSAGE") message = text;
    }
    log(from_glib(level), domain, message);
    // Reports the message as written, even when log() wrote nothing before start.
    return G_LOG_WRITER_HANDLED;
}

} // namespace

std::filesystem::path user_data_home() { return home_relative("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path user_cache_home() { return home_relative("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path default_log_folder(std::string_view identifier) {
    // For identifier "x", with XDG_DATA_HOME unset and HOME=/home/u, this gives
    // /home/u/.local/share/x/logs.
    return user_data_home() / std::string(identifier) / "logs";
}

std::string format_log_line(std::int64_t unix_seconds, LogLevel level, std::string_view target,
                            std::string_view message) {
    const auto time = static_cast<std::time_t>(unix_seconds);
    std::tm utc{};
    // gmtime_r writes into a local tm and keeps no shared static state; 0 seconds gives
    // [1970-01-01][00:00:00].
    gmtime_r(&time, &utc);
    return fmt::format("[{:04}-{:02}-{:02}][{:02}:{:02}:{:02}][{}][{}] {}\n", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, level_name(level), target, message);
}

Result<std::monostate> LogFacility::start() {
    std::error_code ec;
    // Makes any missing parents; a folder that already exists is no error.
    std::filesystem::create_directories(settings_.folder, ec);
    if (ec) return Error{fmt::format("cannot create the log folder {}: {}", settings_.folder.string(), ec.message())};
    auto file = SizeLimitedFileSink::open(settings_.folder / settings_.file_name, settings_.max_file_size);
    if (!file) return Error{file.error()};

    auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    std::vector<spdlog::sink_ptr> sinks{out, *file};
    for (const auto& sink : sinks) {
        sink->set_formatter(std::make_unique<LineFormatter>());
        // Neither sink filters, and the loggers are set to trace as well, so every level is
        // written.
        sink->set_level(spdlog::level::trace);
    }
    Installed& state = installed();
    std::lock_guard lock(state.mutex);
    state.sinks = std::move(sinks);
    // Loggers bound to earlier sinks are dropped; each target gets a new logger on the new sinks
    // at its next log().
    state.loggers.clear();
    return std::monostate{};
}

void LogFacility::route_glib_messages() { g_log_set_writer_func(write_glib_message, nullptr, nullptr); }

void log(LogLevel level, std::string_view target, std::string_view message) {
    Installed& state = installed();
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(state.mutex);
        // Writes nothing before start() or after stop_logging().
        if (state.sinks.empty()) return;
        auto it = state.loggers.find(target);
        if (it == state.loggers.end()) {
            // A logger is bound to the sinks installed when it is created.
            auto made = std::make_shared<spdlog::logger>(std::string(target), state.sinks.begin(), state.sinks.end());
            made->set_level(spdlog::level::trace);
            it = state.loggers.emplace(std::string(target), std::move(made)).first;
        }
        logger = it->second;
    }
    // The write happens outside the lock; stdout_sink_mt and base_sink<std::mutex> each lock
    // themselves. A logger taken just before stop_logging still writes to the sinks it holds.
    logger->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

void flush_logs() {
    Installed& state = installed();
    std::lock_guard lock(state.mutex);
    for (const auto& sink : state.sinks) sink->flush();
}

void stop_logging() {
    Installed& state = installed();
    std::lock_guard lock(state.mutex);
    state.loggers.clear();
    // Only shared_ptrs are dropped here. The file closes when the last holder lets go, which may
    // be a logger still in use in a log() call.
    state.sinks.clear();
}

} // namespace pv::shell
