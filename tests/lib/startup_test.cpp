#include "lib/startup.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pv::shell {

// What the stand-in for the generated context throws.
enum class Failure { Exception, Integer };
Failure failure = Failure::Exception;

Context create_generated_context() {
    if (failure == Failure::Exception) throw std::runtime_error("the embedded files are broken");
    throw 42;
}

} // namespace pv::shell

namespace pv::lib {
namespace {

TEST(StartupDeathTest, AFailingContextEndsTheProcessWithTheFatalReportAndStatus101) {
    const struct {
        shell::Failure failure;
        const char* report;
    } cases[] = {
        {shell::Failure::Exception, "the embedded files are broken"},
        {shell::Failure::Integer, "a value that is no exception was thrown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        shell::failure = c.failure;
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(101),
                    std::string("thread 'gen-app-context' failed at src/lib/startup\\.cpp:[0-9]+:[0-9]+:\n") +
                        c.report + "\nthe generated application context failed during its creation\n");
    }
}

} // namespace
} // namespace pv::lib
