/*
 * Runs the Python catalogue test server as a child process, feeding its standard input and reading
 * its standard output through two pipes. The constructor spawns it and blocks until its first
 * output line, a JSON object that holds the listener ports and the CA file path. Each later line
 * the child prints is one request it received; requests() gathers these lines through read_line,
 * which buffers partial output and stops at a deadline. release() writes one command line to the
 * child, and the destructor closes the child's input, then reaps the child or kills it.
 */
#include "cloud/catalogue_server.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

// posix_spawnp takes the environment explicitly, so the child inherits this process's environment
// through it.
extern char** environ;

namespace pv::cloud::testing {

CatalogueServer::CatalogueServer(const nlohmann::json& plan) {
    int in_pipe[2];
    int out_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin becomes the read end of one pipe and its stdout the write end of the
    // other. Its copies of the ends the parent keeps are closed, so that closing to_child_ in the
    // destructor gives the child end-of-file.
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);

    const std::string script = PV_SOURCE_DIR "/tests/cloud/catalogue_server.py";
    const std::string plan_text = plan.dump();
    std::vector<char*> argv = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                               const_cast<char*>(plan_text.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so once the child exits, reading from_child_ sees
    // end-of-file instead of blocking on a write end held here.
    close(in_pipe[0]);
    close(out_pipe[1]);
    to_child_ = in_pipe[1];
    from_child_ = out_pipe[0];
    if (spawned != 0) throw std::runtime_error("cannot start python3");
    // pid_ is set only after a successful spawn, so the destructor waits only for a child that
    // exists.
    pid_ = pid;

    std::string line;
    // Making the certificates takes a moment, and on a busy machine far longer: the limit is
    // only there to end a server that hangs.
    if (!read_line(line, std::chrono::steady_clock::now() + std::chrono::minutes(5)))
        throw std::runtime_error("the catalogue test server did not start");
    // A first line that is not valid JSON makes parse throw, which fails the test here.
    ready_ = nlohmann::json::parse(line);
}

CatalogueServer::~CatalogueServer() {
    if (to_child_ >= 0) close(to_child_);
    if (pid_ > 0) {
        // Closing its input ends it and removes its certificates; one that does not go within
        // a few seconds is ended outright.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Checks every 10 ms without blocking for up to 3 seconds, then sends SIGKILL and waits
        // blocking, so the child is always reaped before the destructor returns.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            usleep(10'000);
        }
    }
    if (from_child_ >= 0) close(from_child_);
}

// at throws when the ready line names no such listener, so a misspelt listener fails loudly.
int CatalogueServer::port(const std::string& listener) const { return ready_.at(listener).get<int>(); }

std::string CatalogueServer::base_url(const std::string& listener) const {
    return "https://127.0.0.1:" + std::to_string(port(listener)) + "/api/v1";
}

// Writes one command line; a failed or short write throws.
void CatalogueServer::release() {
    static constexpr char release_line[] = "release\n";
    if (write(to_child_, release_line, sizeof release_line - 1) != static_cast<ssize_t>(sizeof release_line - 1))
        throw std::runtime_error("cannot reach the catalogue test server");
}

std::string CatalogueServer::ca_file() const { return ready_.at("ca").get<std::string>(); }

// Lines accumulate in requests_ across calls, so each call returns every request seen since
// construction. While fewer than at_least are stored, a read may wait until the deadline; after
// that, the deadline is "now", so only lines already readable are taken. For example, with
// at_least 2 and one request stored, the call waits up to `wait` for a second one, then drains
// without waiting.
std::vector<nlohmann::json> CatalogueServer::requests(std::size_t at_least,
                                                      std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string line;
    // Take whatever is already there, then wait for the rest.
    while (read_line(line, requests_.size() < at_least ? deadline
                                                       : std::chrono::steady_clock::now()))
        requests_.push_back(nlohmann::json::parse(line));
    return requests_;
}

// Complete lines already in pending_ are served first. Otherwise it polls with the time left,
// clamped at zero so that a passed deadline becomes a non-blocking check, and appends up to 4096
// bytes. A timeout, a poll error, end-of-file or a read error returns false, and any partial line
// stays buffered for the next call.
bool CatalogueServer::read_line(std::string& line, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const std::size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd descriptor{from_child_, POLLIN, 0};
        if (poll(&descriptor, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(from_child_, buffer, sizeof buffer);
        if (got <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace pv::cloud::testing
