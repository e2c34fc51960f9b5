#pragma once
// ThreadExecutor: an executor on one thread of its own, the serial queue of a device source. Its
// label is the bundle identifier followed by a suffix (".bluetooth"), and the thread is named
// with the label's tail, as a DeviceWorker's is. Posts run in order; timers fire once, on the
// executor's clock, in deadline order (ties in the order set); jobs and timers run one at a time.
//
// The thread sleeps in poll(2) on an eventfd of its own until a post arrives or the next timer
// is due: nothing wakes it while it has nothing to do. Destroying the executor runs neither the
// jobs still queued nor the timers pending. Destroyed by one of its own jobs (the last owner of
// a source let go there), it lets that job finish and its thread end on its own.
#include <memory>
#include <string>
#include <string_view>
#include <thread>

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
    // What the thread works on, shared with it so that it outlives an executor destroyed from
    // inside one of its jobs.
    class Loop;

    const std::string label_;
    const std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<Loop> loop_;
    std::thread thread_;
};

}  // namespace cobaltine
