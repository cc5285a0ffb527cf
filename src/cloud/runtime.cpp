#include "cloud/runtime.hpp"
#include "cloud/transfer.hpp"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pv::cloud {
namespace {

// The workers run posted tasks, completions included, so that reading a large answer holds up
// no transfer; the transfer thread drives every transfer through one curl multi handle and
// runs none of the tasks.
class Runtime {
public:
    Runtime() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
        // Named here rather than by each thread itself, so that they carry their names as soon as
        // the run time exists.
        transfer_thread_ = std::thread([this] { drive(); });
        pthread_setname_np(transfer_thread_.native_handle(), "cloud-transfer");
        for (std::size_t i = 0; i < worker_threads; ++i) {
            workers_.emplace_back([this] { work(); });
            pthread_setname_np(workers_.back().native_handle(), "cloud-worker");
        }
    }

    ~Runtime() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        task_ready_.notify_all();
        curl_multi_wakeup(multi_);
        transfer_thread_.join();
        for (std::thread& worker : workers_) worker.join();
        // Transfers still running at exit are dropped without an answer: nobody is left to hear
        // it. Their owners, held by the callbacks, free the easy handles.
        for (auto& entry : running_) curl_multi_remove_handle(multi_, entry.first);
        running_.clear();
        curl_multi_cleanup(multi_);
    }

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        task_ready_.notify_one();
    }

    void add(CURL* easy, std::function<void()> started, std::function<void(CURLcode)> finished) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back({easy, std::move(started), std::move(finished)});
        }
        curl_multi_wakeup(multi_);
    }

    RuntimeCounters counters() {
        std::lock_guard lock(mutex_);
        return {running_count_, waiting_.size()};
    }

private:
    struct Transfer {
        CURL* easy = nullptr;
        std::function<void()> started;
        std::function<void(CURLcode)> finished;
    };

    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                task_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (stopping_) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            run_guarded(task);
        }
    }

    void drive() {
        for (;;) {
            std::vector<Transfer> admitted;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                while (!waiting_.empty() && running_count_ < max_transfers) {
                    admitted.push_back(std::move(waiting_.front()));
                    waiting_.pop_front();
                    ++running_count_;
                }
            }
            for (Transfer& transfer : admitted) start(transfer);

            int running = 0;
            curl_multi_perform(multi_, &running);
            reap();

            bool can_admit = false;
            {
                std::lock_guard lock(mutex_);
                can_admit = !stopping_ && !waiting_.empty() && running_count_ < max_transfers;
            }
            // curl_multi_wakeup ends the wait early when a transfer is added or the run time stops.
            if (!can_admit) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    void start(Transfer& transfer) {
        run_guarded(transfer.started);
        if (curl_multi_add_handle(multi_, transfer.easy) != CURLM_OK) {
            complete(std::move(transfer.finished), CURLE_FAILED_INIT);
            return;
        }
        running_.emplace(transfer.easy, std::move(transfer.finished));
    }

    void reap() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi_, easy);
            auto found = running_.find(easy);
            if (found == running_.end()) continue;
            auto finished = std::move(found->second);
            running_.erase(found);
            complete(std::move(finished), code);
        }
    }

    // Frees the transfer's place and hands its completion to a worker.
    void complete(std::function<void(CURLcode)> finished, CURLcode code) {
        {
            std::lock_guard lock(mutex_);
            --running_count_;
        }
        post([finished = std::move(finished), code] { finished(code); });
    }

    // A task that throws must not take its thread, and with it later commands, down.
    template <typename F>
    static void run_guarded(F& task) {
        try {
            if (task) task();
        } catch (...) {
        }
    }

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::condition_variable task_ready_;
    std::deque<std::function<void()>> tasks_;
    std::deque<Transfer> waiting_;
    std::size_t running_count_ = 0;  // admitted and not yet completed
    bool stopping_ = false;
    std::unordered_map<CURL*, std::function<void(CURLcode)>> running_;  // transfer thread only
    std::thread transfer_thread_;
    std::vector<std::thread> workers_;
};

Runtime& runtime() {
    static Runtime instance;
    return instance;
}

} // namespace

void post_task(std::function<void()> task) { runtime().post(std::move(task)); }

RuntimeCounters runtime_counters() { return runtime().counters(); }

void add_transfer(CURL* easy, std::function<void()> started, std::function<void(CURLcode)> finished) {
    runtime().add(easy, std::move(started), std::move(finished));
}

} // namespace pv::cloud
