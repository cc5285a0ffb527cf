/*
 * Checks that post_task runs tasks on a small, fixed pool of named threads kept apart from the
 * caller. Each test posts closures that capture locals by reference and report back through a
 * promise. The test thread waits on that promise with a timeout, so a stalled pool fails the test
 * instead of hanging it. The cases cover: every task running, a blocked task not starving the
 * others, a throwing task leaving the pool alive, and tasks posting further tasks.
 */
#include "cloud/runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pv::cloud {
namespace {

// The names of the process's threads, as ps and top show them.
std::multiset<std::string> thread_names() {
    // A multiset, because several threads carry the same name and the tests count them per name.
    std::multiset<std::string> names;
    // On Linux each entry under /proc/self/task is one thread of this process, and its comm file
    // holds that thread's name.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // getline drops the trailing newline, so each name compares equal to a plain literal.
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

TEST(PostTask, RunsEveryTaskOnAFewThreadsOfItsOwn) {
    std::mutex mutex;
    std::set<int> ran;
    std::set<std::thread::id> threads;
    std::promise<void> all_done;
    constexpr int task_count = 200;
    for (int i = 0; i < task_count; ++i) {
        post_task([&, i] {
            std::lock_guard lock(mutex);
            ran.insert(i);
            threads.insert(std::this_thread::get_id());
            // Each index is inserted at most once, so the size reaches task_count only once and
            // set_value is called just once.
            if (ran.size() == task_count) all_done.set_value();
        });
    }
    ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    std::lock_guard lock(mutex);
    EXPECT_LE(threads.size(), worker_threads);
    // The posting thread never runs a task itself.
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // The workers and the transfer thread, each named, and no thread for each task.
    std::multiset<std::string> names = thread_names();
    // Erasing by value removes the entry for the main thread, which carries the program's name.
    names.erase("runtime_test");  // this thread
    EXPECT_EQ(names.count("cloud-worker"), worker_threads);
    EXPECT_EQ(names.count("cloud-transfer"), 1u);
    // The total allows only the workers plus one transfer thread, so a pool that started a thread
    // per task would fail here.
    EXPECT_EQ(names.size(), worker_threads + 1);
}

// The second task can run only on a different worker while the first one blocks, so this passes
// only if workers take tasks independently.
TEST(PostTask, ATaskThatWaitsHoldsUpNoOther) {
    // The first task waits for the second, which runs only if another thread takes it.
    std::promise<void> second_ran;
    std::promise<bool> first_saw_it;
    post_task([&] {
        first_saw_it.set_value(second_ran.get_future().wait_for(std::chrono::seconds(20)) ==
                               std::future_status::ready);
    });
    post_task([&] { second_ran.set_value(); });
    EXPECT_TRUE(first_saw_it.get_future().get());
}

TEST(PostTask, AThrowingTaskLeavesTheRunTimeWorking) {
    // The exception is thrown inside a worker; the next task must still be picked up.
    post_task([] { throw std::runtime_error("task failed"); });
    std::promise<void> ran;
    post_task([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(PostTask, TasksPostedFromATaskRun) {
    std::promise<std::thread::id> inner;
    post_task([&] { post_task([&] { inner.set_value(std::this_thread::get_id()); }); });
    auto future = inner.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The inner task, posted from a worker, must still run off the test thread.
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

} // namespace
} // namespace pv::cloud
