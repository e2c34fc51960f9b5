#pragma once
// ThreadExecutor: an executor on one thread of its own, the serial queue of a device source. Its
// label is the bundle identifier followed by a suffix (".bluetooth"), and the thread is named
// with the label's tail, as a DeviceWorker's is. Posts run in order; timers fire once, on the
// executor's clock, in deadline order (ties in the order set); jobs and timers run one at a time.
//
// The thread sleeps in poll(2) on an eventfd of its own until a post arrives or the next timer
// is due: nothing wakes it while it has nothing to do. Destroying it runs neither the jobs still
// queued nor the timers pending; it must not be destroyed on its own thread.
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "runtime/Executor.h"

namespace cobaltine {

class ThreadExecutor final : public Executor {
  public:
    // A null clock is the system's.
    explicit ThreadExecutor(std::string_view suffix,
                            std::shared_ptr<const MonotonicClock> clock = nullptr);
    ~ThreadExecutor() override;

    [[nodiscard]] const std::string& label() const { return label_; }

    void post(Job job) override;
    [[nodiscard]] TimerId setTimer(MonotonicClock::TimePoint at, Job job) override;
    void cancelTimer(TimerId timer) override;
    [[nodiscard]] const MonotonicClock& clock() const override { return *clock_; }
    [[nodiscard]] bool isCurrent() const override;

  private:
    void run();
    void wake();
    // The next job to run now: a posted one, else the earliest timer due (caller holds lock_).
    Job takeReadyLocked();
    // Milliseconds poll may sleep: until the next timer, or without end (caller holds lock_).
    int sleepLocked() const;

    const std::string label_;
    const std::shared_ptr<const MonotonicClock> clock_;
    int wakeup_ = -1;  // the eventfd a post or a new timer writes to
    mutable std::mutex lock_;
    std::deque<Job> jobs_;
    std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> timers_;
    std::map<TimerId, MonotonicClock::TimePoint> deadlines_;
    TimerId nextTimer_ = 1;
    bool isStopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> threadID_{};
};

}  // namespace cobaltine
