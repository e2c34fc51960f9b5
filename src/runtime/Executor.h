#pragma once
// Executor: the one thread the store and the sources' bookkeeping run on (the main executor).
// The application supplies one on its event loop; tests drive a manual one on a fake clock.
//
// Every job runs on the executor's thread, one at a time, in the order posted. `post` may be
// called from any thread; timers are set and cancelled on the executor's own thread. A timer
// fires once, at or after its time point on `clock()`; timers due at the same moment fire in
// the order they were set.
//
// The executor also owns the coroutine tasks spawned on it (Task.h): destroying it destroys every
// task that has not finished, on the destroying thread, and drops every post that arrives later.
// A concrete executor calls close() first in its destructor, while its queues still work, and
// runs none of its queued jobs or timers afterwards (dropping them is safe: none owns a task).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

namespace detail {
struct TaskContext;
struct TaskAccess;
}  // namespace detail

class Executor {
  public:
    using Job = std::move_only_function<void()>;
    using TimerId = std::uint64_t;

    // A reference to an executor that other threads keep: it posts while the executor lives
    // and drops the job once the executor has closed.
    class Weak {
      public:
        // False when the executor is gone (the job is dropped on the calling thread).
        bool post(Job job) const;

      private:
        friend class Executor;
        struct Gate;
        explicit Weak(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
        std::shared_ptr<Gate> gate_;
    };

    Executor();
    virtual ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Queues `job` to run on the executor's thread after the jobs posted before it. Any thread.
    virtual void post(Job job) = 0;
    // Runs `job` once when `clock()` reaches `at`. Executor thread only.
    [[nodiscard]] virtual TimerId setTimer(MonotonicClock::TimePoint at, Job job) = 0;
    // Removes a timer that has not fired; a fired or unknown id is ignored. Executor thread only.
    virtual void cancelTimer(TimerId timer) = 0;
    // The clock the timers measure with.
    [[nodiscard]] virtual const MonotonicClock& clock() const = 0;
    // True on the thread the executor runs its jobs on. Any thread.
    [[nodiscard]] virtual bool isCurrent() const = 0;

    [[nodiscard]] Weak weak() const { return Weak(gate_); }

  protected:
    // Drops later posts (waiting for one in flight on another thread) and destroys every task
    // spawned here that has not finished. Concrete executors call it first in their destructor.
    void close();

  private:
    friend struct detail::TaskAccess;

    std::shared_ptr<Weak::Gate> gate_;
    // The tasks spawned here that have not finished, by their context. Executor thread only.
    std::map<detail::TaskContext*, std::unique_ptr<detail::TaskContext>> tasks_;
    bool isClosed_ = false;
};

}  // namespace cobaltine
