/*
 * Tests the log facility inside a throwaway home folder. The TemporaryHome fixture points HOME at
 * a fresh temporary folder, unsets XDG_DATA_HOME and restores both afterwards, so
 * default_log_folder resolves inside that folder. Each test starts a LogFacility with a
 * 40,000-byte limit, writes through log and reads the file back.
 */
#include "shell/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace pv::shell {
namespace {

namespace fs = std::filesystem;

// A temporary home for one test: the folder is removed, and the variables restored, afterwards.
class TemporaryHome : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so afterwards pattern holds the name of the folder it
        // created.
        char pattern[] = "/tmp/pv-log-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        // Saves each variable, or the fact that it was unset, so TearDown can unset it again
        // rather than set it to an empty value.
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value == nullptr ? std::optional<std::string>() : std::string(value));
        }
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        // Logging stops before the variables are restored and the folder is removed.
        stop_logging();
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        fs::remove_all(home_);
    }

    // Where default_log_folder should land with HOME set and XDG_DATA_HOME unset.
    fs::path log_folder() const { return home_ / ".local/share/app.tarnwick.pistonveil/logs"; }
    fs::path log_file() const { return log_folder() / "Pistonveil.log"; }

    void start() {
        // The facility object ends here, yet the tests' later log calls still reach the file, so
        // writing does not depend on it.
        LogFacility facility({default_log_folder("app.tarnwick.pistonveil"), "Pistonveil.log", 40'000});
        ASSERT_TRUE(facility.start().ok());
    }

    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LogLine, StampsUtcTimeLevelAndTarget) {
    const struct {
        std::int64_t seconds;
        LogLevel level;
        const char* line;
    } cases[] = {
        {0, LogLevel::Error, "[1970-01-01][00:00:00][ERROR][Gtk] m\n"},
        {1741356309, LogLevel::Warn, "[2025-03-07][14:05:09][WARN][Gtk] m\n"},
        {1741356309, LogLevel::Info, "[2025-03-07][14:05:09][INFO][Gtk] m\n"},
        {951782400, LogLevel::Debug, "[2000-02-29][00:00:00][DEBUG][Gtk] m\n"},
        {1767225599, LogLevel::Trace, "[2025-12-31][23:59:59][TRACE][Gtk] m\n"},
    };
    // The stamp is built from the given seconds in UTC, and the level name is written in upper
    // case.
    for (const auto& c : cases) EXPECT_EQ(format_log_line(c.seconds, c.level, "Gtk", "m"), c.line);
}

TEST_F(TemporaryHome, TheLogFolderLiesInTheUserDataHome) {
    EXPECT_EQ(default_log_folder("app.tarnwick.pistonveil"), log_folder());
    // An absolute XDG_DATA_HOME replaces HOME/.local/share as the base.
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    EXPECT_EQ(default_log_folder("app.tarnwick.pistonveil"), home_ / "data/app.tarnwick.pistonveil/logs");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules say.
    setenv("XDG_DATA_HOME", "data", 1);
    EXPECT_EQ(default_log_folder("app.tarnwick.pistonveil"), log_folder());
}

TEST_F(TemporaryHome, StartingCreatesTheMissingFoldersAndTheFile) {
    // Nothing under HOME exists yet, so start has to create the whole folder chain.
    ASSERT_FALSE(fs::exists(home_ / ".local"));
    start();
    log(LogLevel::Trace, "WebKit", "first line");
    const std::string text = read(log_file());
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[TRACE\]\[WebKit\] first line\n)")))
        << text;
}

TEST_F(TemporaryHome, AFileBelowTheLimitIsAppendedToAndAFullOneBegunAnew) {
    const std::string line_end = "[INFO][t] hello\n";
    // Each case pairs an existing file size with whether its content is kept. 100 and 39,950 are
    // appended to, while exactly 40,000 or more counts as full and is begun anew.
    const std::pair<std::size_t, bool> cases[] = {{100, true}, {39'950, true}, {40'000, false}, {50'000, false}};
    for (const auto& [existing, kept] : cases) {
        fs::create_directories(log_folder());
        std::ofstream(log_file(), std::ios::binary | std::ios::trunc) << std::string(existing, 'x');
        start();
        log(LogLevel::Info, "t", "hello");
        const std::string text = read(log_file());
        const std::string before = kept ? std::string(existing, 'x') : "";
        EXPECT_EQ(text.substr(0, before.size()), before) << existing;
        // A line stamped at time zero gives the expected length because every stamp has the same
        // width.
        EXPECT_EQ(text.size(), before.size() + format_log_line(0, LogLevel::Info, "t", "hello").size()) << existing;
        EXPECT_TRUE(text.ends_with(line_end)) << existing;
        // Stops between cases so the next start opens the file fresh.
        stop_logging();
    }
}

TEST_F(TemporaryHome, ALineThatWouldPassTheLimitEmptiesTheFileFirst) {
    start();
    const std::string message(200, 'm');
    const std::size_t line = format_log_line(0, LogLevel::Debug, "t", message).size();
    // The number of whole lines that fit in 40,000 bytes, so one more line would pass the limit.
    const std::size_t fit = 40'000 / line;
    for (std::size_t i = 0; i < fit; ++i) log(LogLevel::Debug, "t", message);
    EXPECT_EQ(fs::file_size(log_file()), fit * line);
    log(LogLevel::Debug, "t", std::string(200, 'n'));
    const std::string text = read(log_file());
    // Only the new line remains, and the folder holds no second file.
    EXPECT_EQ(text.size(), line);
    EXPECT_TRUE(text.ends_with("[DEBUG][t] " + std::string(200, 'n') + "\n")) << text;
    EXPECT_EQ(std::distance(fs::directory_iterator(log_folder()), fs::directory_iterator()), 1);
}

TEST_F(TemporaryHome, AFolderThatCannotBeMadeIsAnError) {
    // A plain file stands where a parent folder belongs, so the log folder cannot be created.
    std::ofstream(home_ / "blocker") << "a file where a folder should be";
    LogFacility facility({home_ / "blocker" / "logs", "Pistonveil.log", 40'000});
    auto started = facility.start();
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().find("cannot create the log folder"), std::string::npos) << started.error();
}

} // namespace
} // namespace pv::shell
