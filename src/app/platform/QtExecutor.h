#pragma once
// QtExecutor: the main executor on the application's event loop. A job posted from any thread
// runs on the thread that made the executor (the GUI thread), after the jobs posted before it;
// each timer is a single-shot Qt timer, killed when it fires or is cancelled, so nothing ticks
// while nothing waits. Time is measured on MonotonicClock::system(), the clock Qt's timers use.
#include <QObject>
#include <map>
#include <memory>

#include "runtime/Executor.h"

namespace cobaltine {

class QtExecutor final : public Executor {
  public:
    // Made on the thread whose event loop runs the jobs.
    QtExecutor();
    ~QtExecutor() override;

    void post(Job job) override;
    [[nodiscard]] TimerId setTimer(MonotonicClock::TimePoint at, Job job) override;
    void cancelTimer(TimerId timer) override;
    [[nodiscard]] const MonotonicClock& clock() const override { return *clock_; }
    // The GUI thread, the one that made the executor.
    [[nodiscard]] bool isCurrent() const override;

  private:
    class Context;
    struct Timer {
        MonotonicClock::TimePoint at;
        Job job;
        int qtTimer = 0;
    };

    // Starts a Qt timer for the time left until the deadline.
    void arm(TimerId id, Timer& timer);
    void fire(int qtTimer);

    std::shared_ptr<const MonotonicClock> clock_ = MonotonicClock::system();
    // Receives the posted jobs and the timer events; deleting it drops the jobs still queued.
    std::unique_ptr<Context> context_;
    std::map<TimerId, Timer> timers_;
    std::map<int, TimerId> byQtTimer_;
    TimerId nextTimer_ = 1;
};

}  // namespace cobaltine
