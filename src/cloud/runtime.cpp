#include "cloud/runtime.hpp"
#include "cloud/transfer.hpp"

#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace pv::cloud {
namespace {

// The one run time thread: it runs posted tasks and drives every transfer through one curl
// multi handle, so no exchange ever blocks it.
class Runtime {
public:
    Runtime() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { run(); });
    }

    ~Runtime() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        // Transfers still running at exit are dropped without an answer: nobody is left to hear
        // it. Their owners, held by the callbacks, free the easy handles.
        for (auto& entry : transfers_) curl_multi_remove_handle(multi_, entry.first);
        transfers_.clear();
        curl_multi_cleanup(multi_);
    }

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        curl_multi_wakeup(multi_);
    }

    void add(CURL* easy, std::function<void(CURLcode)> finished) {
        if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            finished(CURLE_FAILED_INIT);
            return;
        }
        transfers_.emplace(easy, std::move(finished));
    }

private:
    void run() {
        for (;;) {
            std::deque<std::function<void()>> ready;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                ready.swap(tasks_);
            }
            for (auto& task : ready) run_guarded(task);

            int running = 0;
            curl_multi_perform(multi_, &running);
            reap();

            bool idle = false;
            {
                std::lock_guard lock(mutex_);
                idle = tasks_.empty() && !stopping_;
            }
            // curl_multi_wakeup ends the wait early when a task arrives.
            if (idle) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void reap() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi_, easy);
            auto found = transfers_.find(easy);
            if (found == transfers_.end()) continue;
            auto finished = std::move(found->second);
            transfers_.erase(found);
            run_guarded([&] { finished(code); });
        }
    }

    // A task that throws must not take the thread, and with it every later command, down.
    template <typename F>
    static void run_guarded(F&& task) {
        try {
            task();
        } catch (...) {
        }
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::unordered_map<CURL*, std::function<void(CURLcode)>> transfers_;  // run time thread only
    std::thread thread_;
};

Runtime& runtime() {
    static Runtime instance;
    return instance;
}

} // namespace

void post_task(std::function<void()> task) { runtime().post(std::move(task)); }

void add_transfer(CURL* easy, std::function<void(CURLcode)> finished) {
    runtime().add(easy, std::move(finished));
}

} // namespace pv::cloud
