#pragma once
// ManualExecutor: the main executor of tests. Nothing runs until the test says so, on the test's
// own thread, and time is a FakeClock that moves only when the test advances it, so a 180 s loop
// or a backoff of minutes runs in microseconds and always the same way.
//
//   ManualExecutor executor;
//   spawn(executor, refreshLoop(...), stop.get_token());
//   executor.runUntilIdle();              // starts the task, runs what is ready
//   executor.advance(Seconds{180});       // fires the timers due, in order
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/Executor.h"
#include "runtime/TimerList.h"
#include "tests/support/FakeClock.h"

namespace cobaltine {

class ManualExecutor final : public Executor {
  public:
    explicit ManualExecutor(std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>());
    ~ManualExecutor() override;

    void post(Job job) override;
    [[nodiscard]] TimerId setTimer(MonotonicClock::TimePoint at, Job job) override;
    void cancelTimer(TimerId timer) override;
    [[nodiscard]] const MonotonicClock& clock() const override { return *clock_; }
    // The thread that made the executor (the test's), where it runs what it runs.
    [[nodiscard]] bool isCurrent() const override {
        return std::this_thread::get_id() == owner_;
    }

    [[nodiscard]] FakeClock& fakeClock() { return *clock_; }
    [[nodiscard]] const std::shared_ptr<FakeClock>& sharedClock() const { return clock_; }

    // Runs posted jobs, and timers already due, until nothing is ready; how many ran.
    std::size_t runUntilIdle();
    // Moves the clock by `span`: each timer due by then fires in deadline order (ties in the
    // order set) with the clock at its deadline, and what it made ready runs before the next.
    void advance(Seconds span);
    // Waits in real time, at most `within`, until some job is posted (by another thread), then
    // runs until idle; false when nothing came.
    bool runPosted(Seconds within);
    // Runs what is ready and waits in real time for posts from other threads until `done`
    // answers true or `within` passed; what `done` answers last.
    bool runUntil(const std::function<bool()>& done, Seconds within);

    [[nodiscard]] std::size_t pendingTimers() const;

  private:
    // Takes the next job to run: a posted one, else the earliest timer due now.
    Job takeReady();

    std::shared_ptr<FakeClock> clock_;
    const std::thread::id owner_ = std::this_thread::get_id();
    mutable std::mutex lock_;
    std::condition_variable posted_;
    std::deque<Job> jobs_;
    TimerList timers_;
};

}  // namespace cobaltine
