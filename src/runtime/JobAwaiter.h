#pragma once
// onDevice(worker, job) and offMain(job): a task hands blocking work to another thread and waits
// for its result without blocking the executor.
//
//   auto job = [device] { return refreshed(*device); };  // named first (Task.h)
//   auto state = co_await onDevice(worker, std::move(job));
//
// The job runs on the device's worker (onDevice) or on the small shared pool for work that has
// no worker yet, such as opening a candidate (offMain). It carries the awaiting task's stop
// token, which driver code sees through jobCancelled(); the wait itself is not cut short by a
// stop, since a device operation cannot be abandoned halfway. The task resumes on its executor,
// never on the worker. When the task is destroyed first (its executor went away), the job still
// runs to its end and its result is dropped on the worker.
//
// A worker that was stopped takes no job: the refusal is logged as a programming error and the
// task is not resumed (it ends with its executor).
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "runtime/DeviceWorker.h"
#include "runtime/Log.h"
#include "runtime/Task.h"
#include "runtime/WorkerPool.h"

namespace cobaltine {

template <class Target, class F>
class JobAwaiter {
  public:
    using Value = std::invoke_result_t<F&>;

    JobAwaiter(Target& target, F job) : target_(target), job_(std::move(job)) {}
    ~JobAwaiter() {
        if (state_) state_->isAbandoned = true;
    }
    JobAwaiter(const JobAwaiter&) = delete;
    JobAwaiter& operator=(const JobAwaiter&) = delete;

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> waiting) {
        detail::TaskContext& context = *waiting.promise().context;
        state_ = std::make_shared<State>();
        state_->waiting = waiting;
        const bool posted = target_.post(
            [state = state_, job = std::move(job_), executor = context.executor.weak()]() mutable {
                // The result is written here and read on the executor after the post, which
                // orders the two.
                if constexpr (std::is_void_v<Value>) {
                    job();
                } else {
                    state->result.emplace(job());
                }
                executor.post([state] {
                    if (!state->isAbandoned) state->waiting.resume();
                });
            },
            context.token);
        if (!posted) Log("runtime").error("{} is stopped and took no job", target_.label());
    }

    Value await_resume() {
        if constexpr (!std::is_void_v<Value>) return std::move(*state_->result);
    }

  private:
    // Shared by the awaiter and the job. `result` is written on the worker; `waiting` and
    // `isAbandoned` are touched on the executor only.
    struct State {
        std::coroutine_handle<> waiting;
        bool isAbandoned = false;
        std::optional<std::conditional_t<std::is_void_v<Value>, bool, Value>> result;
    };

    Target& target_;
    F job_;
    std::shared_ptr<State> state_;
};

template <class F>
[[nodiscard]] JobAwaiter<DeviceWorker, F> onDevice(DeviceWorker& worker, F job) {
    return JobAwaiter<DeviceWorker, F>(worker, std::move(job));
}

template <class F>
[[nodiscard]] JobAwaiter<WorkerPool, F> offMain(F job) {
    return JobAwaiter<WorkerPool, F>(WorkerPool::shared(), std::move(job));
}

}  // namespace cobaltine
