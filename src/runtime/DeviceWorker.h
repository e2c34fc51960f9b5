#pragma once
// DeviceWorker: one thread that runs jobs in the order posted: the serial worker a device object
// is confined to, and the serial queue of a HID monitor. Its label is the bundle identifier
// followed by a suffix (".channel", ".monitor", "." + source id); the thread is named with the
// label's tail, since a Linux thread name holds at most 15 bytes.
//
// Whoever first opens a device object makes its worker and keeps it with the object for as long
// as the object lives, so an object handed out again runs on the same worker.
//
// Every job carries a stop token; while it runs, driver code sees it through jobCancelled().
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

#include "peripherals/Require.h"
#include "peripherals/contract/MonotonicClock.h"
#include "runtime/JobQueue.h"

namespace cobaltine {

class DeviceWorker {
  public:
    using Job = JobQueue::Job;

    explicit DeviceWorker(std::string_view suffix);
    // Stops without waiting (stop with no time to wait), unless stopped before.
    ~DeviceWorker();
    DeviceWorker(const DeviceWorker&) = delete;
    DeviceWorker& operator=(const DeviceWorker&) = delete;

    [[nodiscard]] const std::string& label() const { return queue_->label(); }

    // Queues `job` after the jobs posted before it; false (the job is dropped) once stopped.
    // Any thread.
    bool post(Job job, std::stop_token token = {}) {
        return queue_->push(std::move(job), std::move(token));
    }

    // Runs `job` on the worker and waits for its result. Called on the worker's own thread it
    // would wait for itself, and on a stopped worker it would wait forever: both stop the
    // program.
    template <class F>
    std::invoke_result_t<F&> sync(F job);

    // Takes no new jobs and lets the queued ones finish, waiting for them at most `within`;
    // true when the thread ended in that time. A thread still busy is left to end on its own
    // (it owns what it needs); called on the worker's own thread it never waits for itself.
    bool stop(Seconds within);

    // True on the worker's own thread.
    [[nodiscard]] bool isCurrent() const { return queue_->isCurrent(); }

  private:
    std::shared_ptr<JobQueue> queue_;
    std::thread thread_;
};

template <class F>
std::invoke_result_t<F&> DeviceWorker::sync(F job) {
    using Result = std::invoke_result_t<F&>;
    COBALTINE_REQUIRE(!isCurrent(), "sync on a worker's own thread would wait for itself");
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    const bool posted = post([&] {
        if constexpr (std::is_void_v<Result>) {
            job();
        } else {
            auto value = job();
            result.emplace(std::move(value));
        }
        std::lock_guard guard(lock);
        done = true;
        changed.notify_all();
    });
    COBALTINE_REQUIRE(posted, "sync on a stopped worker would wait forever");
    std::unique_lock guard(lock);
    changed.wait(guard, [&] { return done; });
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace cobaltine
