/*
 * Tests run_on_main and run_on_main_later against GLib's default main context. Work handed over
 * from another thread waits until the test thread iterates the context. On a thread that has
 * acquired the context, run_on_main runs work at once and run_on_main_later queues it for the next
 * iteration.
 */
#include "shell/main_loop.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pv::shell {
namespace {

TEST(RunOnMain, WorkFromAnotherThreadWaitsForTheLoopEvenWhenTheLoopIsIdle) {
    // Nothing iterates the default context while the worker hands its work over, so the worker
    // could take the context for itself.
    std::atomic<bool> ran{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        run_on_main([&] {
            ran_on = std::this_thread::get_id();
            ran = true;
        });
    });
    worker.join();
    // The worker has finished, yet its work is still queued on the context.
    EXPECT_FALSE(ran);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_TRUE(ran);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(RunOnMain, WorkOnTheLoopsOwnThreadRunsAtOnce) {
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    bool ran = false;
    run_on_main([&] { ran = true; });
    EXPECT_TRUE(ran);
    g_main_context_release(nullptr);
    // Running the work at once left nothing queued.
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

TEST(RunOnMainLater, WorkOnTheLoopsOwnThreadWaitsForTheLoopsNextIteration) {
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    bool ran = false;
    run_on_main_later([&] { ran = true; });
    EXPECT_FALSE(ran);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_TRUE(ran);
    g_main_context_release(nullptr);
}

} // namespace
} // namespace pv::shell
