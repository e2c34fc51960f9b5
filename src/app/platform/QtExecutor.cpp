#include "app/platform/QtExecutor.h"

#include <QThread>
#include <QTimerEvent>
#include <algorithm>
#include <chrono>
#include <climits>

namespace cobaltine {

class QtExecutor::Context final : public QObject {
  public:
    explicit Context(QtExecutor& owner) : owner_(owner) {}

  protected:
    void timerEvent(QTimerEvent* event) override { owner_.fire(event->timerId()); }

  private:
    QtExecutor& owner_;
};

QtExecutor::QtExecutor() : context_(std::make_unique<Context>(*this)) {}

QtExecutor::~QtExecutor() {
    close();
    // Timers that never fired and jobs still queued are dropped here without running.
    for (const auto& [id, timer] : timers_)
        context_->killTimer(timer.qtTimer);
    auto timers = std::move(timers_);
    timers_.clear();
    byQtTimer_.clear();
    timers.clear();
    context_.reset();
}

bool QtExecutor::isCurrent() const {
    return QThread::currentThread() == context_->thread();
}

void QtExecutor::post(Job job) {
    // Qt keeps the functor in a copyable slot object; the job itself is move-only.
    auto shared = std::make_shared<Job>(std::move(job));
    QMetaObject::invokeMethod(
        context_.get(), [shared] { (*shared)(); }, Qt::QueuedConnection);
}

Executor::TimerId QtExecutor::setTimer(MonotonicClock::TimePoint at, Job job) {
    TimerId id = nextTimer_++;
    auto& timer = timers_.emplace(id, Timer{at, std::move(job), 0}).first->second;
    arm(id, timer);
    return id;
}

void QtExecutor::cancelTimer(TimerId timer) {
    auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    context_->killTimer(found->second.qtTimer);
    byQtTimer_.erase(found->second.qtTimer);
    timers_.erase(found);
}

void QtExecutor::arm(TimerId id, Timer& timer) {
    using namespace std::chrono;
    // Rounded up, so the timer never fires before its deadline; a deadline beyond the longest
    // interval of one Qt timer is reached in several.
    auto left = ceil<milliseconds>(timer.at - clock_->now()).count();
    timer.qtTimer = context_->startTimer(milliseconds(std::clamp<long long>(left, 0, INT_MAX)),
                                         Qt::PreciseTimer);
    byQtTimer_[timer.qtTimer] = id;
}

void QtExecutor::fire(int qtTimer) {
    // Qt timers repeat: each is killed at its first event and started again if early.
    context_->killTimer(qtTimer);
    auto owner = byQtTimer_.find(qtTimer);
    if (owner == byQtTimer_.end()) return;
    TimerId id = owner->second;
    byQtTimer_.erase(owner);
    auto found = timers_.find(id);
    if (found == timers_.end()) return;
    const auto now = clock_->now();
    if (now < found->second.at) {
        arm(id, found->second);
        return;
    }
    // Qt orders its events by when each Qt timer was started, not by deadline: a timer set late,
    // its deadline already past, can come before an earlier one. The earliest due timer runs
    // first; this one then waits for a new event of its own.
    auto earliest = found;
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->second.at <= now && it->second.at < earliest->second.at) earliest = it;
    if (earliest != found) {
        arm(id, found->second);
        context_->killTimer(earliest->second.qtTimer);
        byQtTimer_.erase(earliest->second.qtTimer);
    }
    Job job = std::move(earliest->second.job);
    timers_.erase(earliest);
    job();
}

}  // namespace cobaltine
