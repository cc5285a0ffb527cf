#include "cloud/runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace pv::cloud {
namespace {

TEST(PostTask, RunsTasksInOrderOnOneThreadOfItsOwn) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::promise<void> all_done;
    constexpr int kTasks = 50;
    for (int i = 0; i < kTasks; ++i) {
        post_task([&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
            if (i == kTasks - 1) all_done.set_value();
        });
    }
    ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    std::lock_guard lock(mutex);
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    for (const auto& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
}

TEST(PostTask, AThrowingTaskLeavesTheRunTimeWorking) {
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
    EXPECT_NE(future.get(), std::this_thread::get_id());
}

} // namespace
} // namespace pv::cloud
