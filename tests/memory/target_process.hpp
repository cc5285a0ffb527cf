// Starts the test target program (tests/memory/target) as a child and talks to it line by line.
// Link pv_test_target_client to get the program's path and the build order.
#pragma once

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pv::memory::testing {

struct TargetRegion {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    std::uint64_t end() const { return base + size; }
};

struct TargetOptions {
    // The file to execute; a symlink to the target gives it another name.
    std::string program = PV_TEST_TARGET_PATH;
    // The first command-line argument; empty means `program`. May be anything, for example a
    // Windows path such as "C:\\Games\\bg3.exe".
    std::string argv0;
    // Further arguments: "--map-file PATH", "--resident-mb N", "--mappings N", "--untouched-gib N",
    // "--fixed-page".
    std::vector<std::string> args;
};

// One running target. The constructor starts it and reads its start-up line; every failure
// (cannot start, no answer within the timeout, the target ended) throws std::runtime_error,
// which fails the calling test. The destructor kills the target and reaps it.
class TargetProcess {
public:
    static constexpr std::chrono::milliseconds answer_timeout{10000};

    explicit TargetProcess(TargetOptions options = {}) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            throw std::runtime_error(std::string("socketpair: ") + std::strerror(errno));
        socket_ = fds[0];
        const int child_end = fds[1];

        std::vector<std::string> words;
        words.push_back(options.argv0.empty() ? options.program : options.argv0);
        for (auto& arg : options.args) words.push_back(arg);
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, child_end, 0);
        posix_spawn_file_actions_adddup2(&actions, child_end, 1);
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, options.program.c_str(), &actions, nullptr,
                                       argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(child_end);
        if (failed != 0) {
            close(socket_);
            throw std::runtime_error("cannot start " + options.program + ": " + std::strerror(failed));
        }
        pid_ = pid;
        running_ = true;
        try {
            info_ = nlohmann::json::parse(read_line());
        } catch (...) {
            kill_and_reap();
            throw;
        }
    }

    TargetProcess(const TargetProcess&) = delete;
    TargetProcess& operator=(const TargetProcess&) = delete;

    ~TargetProcess() { kill_and_reap(); }

    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

    // The start-up line as JSON: pid, page_size, regions, slots, values, code.
    const nlohmann::json& info() const { return info_; }

    std::uint64_t slot(std::string_view name) const {
        return info_.at("slots").at(std::string(name)).get<std::uint64_t>();
    }

    TargetRegion region(std::string_view name) const {
        const auto& r = info_.at("regions").at(std::string(name));
        return {r.at("base").get<std::uint64_t>(), r.at("size").get<std::uint64_t>()};
    }

    // The code-like byte sequence of the rx region, as spaced upper-case hex ("48 89 5C ...").
    std::string code() const { return info_.at("code").get<std::string>(); }

    // Sends one command line and answers the target's one answer line.
    std::string command(std::string_view line) {
        std::string text(line);
        text += '\n';
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = send(socket_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("the target does not take commands any more");
            sent += static_cast<std::size_t>(n);
        }
        return read_line();
    }

    // Runs a command that must answer "ok".
    void expect_ok(std::string_view line) {
        const std::string answer = command(line);
        if (answer != "ok") throw std::runtime_error(std::string(line) + " answered " + answer);
    }

    // The slot's current value as the target prints it.
    std::string get(std::string_view slot_name) { return command("get " + std::string(slot_name)); }

    void set(std::string_view slot_name, std::string_view value) {
        expect_ok("set " + std::string(slot_name) + " " + std::string(value));
    }

    // `count` bytes at `address` as the target itself sees them.
    std::vector<std::uint8_t> read(std::uint64_t address, std::size_t count) {
        if (count == 0) return {};
        const std::string answer =
            command("read " + std::to_string(address) + " " + std::to_string(count));
        if (answer.size() != 2 * count || answer.rfind("error", 0) == 0)
            throw std::runtime_error("read answered " + answer);
        std::vector<std::uint8_t> bytes(count);
        for (std::size_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t>(std::stoul(answer.substr(2 * i, 2), nullptr, 16));
        return bytes;
    }

    // Has the target run itself anew (the same pid, a new image) and takes the new image's
    // start-up line as info().
    void exec() { info_ = nlohmann::json::parse(command("exec")); }

    // Asks the target to end and waits for it; answers its exit status (-1 when killed).
    // pid() keeps naming the ended process.
    int finish() {
        if (!running_) return -1;
        try {
            command("exit");
        } catch (const std::runtime_error&) {
        }
        return reap();
    }

    // Kills the target and waits until it has ended, without collecting it: it stays there, as a
    // zombie, until the destructor (or finish) collects it.
    void end_uncollected() {
        if (!running_) return;
        kill(pid_, SIGKILL);
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    }

private:
    std::string read_line() {
        const auto deadline = std::chrono::steady_clock::now() + answer_timeout;
        for (;;) {
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw std::runtime_error("the target did not answer in time");
            pollfd fd{socket_, POLLIN, 0};
            const int ready = poll(&fd, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char chunk[4096];
            const ssize_t n = recv(socket_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("the target ended");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    int reap() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        running_ = false;
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void kill_and_reap() {
        if (!running_) return;
        kill(pid_, SIGKILL);
        reap();
    }

    pid_t pid_ = -1;
    bool running_ = false;
    int socket_ = -1;
    std::string buffer_;
    nlohmann::json info_;
};

} // namespace pv::memory::testing
