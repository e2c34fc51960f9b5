#pragma once
// TimerList: the one-shot timers of an executor, ordered by deadline and, at one deadline, by the
// order they were set. Not locked: its executor guards it.
#include <map>
#include <optional>
#include <utility>

#include "runtime/Executor.h"

namespace cobaltine {

class TimerList {
  public:
    using Job = Executor::Job;
    using TimerId = Executor::TimerId;

    [[nodiscard]] TimerId add(MonotonicClock::TimePoint at, Job job);
    // The job of a timer that has not fired, taken out (the caller drops it outside its lock);
    // null for a fired or unknown id.
    [[nodiscard]] Job cancel(TimerId timer);
    // The earliest timer due by `now`, taken out; null when none is.
    [[nodiscard]] Job takeDue(MonotonicClock::TimePoint now);
    // The earliest deadline; none without timers.
    [[nodiscard]] std::optional<MonotonicClock::TimePoint> next() const;
    [[nodiscard]] std::size_t size() const { return timers_.size(); }
    // Every timer, taken out unrun.
    [[nodiscard]] std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> takeAll();

  private:
    std::map<std::pair<MonotonicClock::TimePoint, TimerId>, Job> timers_;
    std::map<TimerId, MonotonicClock::TimePoint> deadlines_;
    TimerId nextTimer_ = 1;
};

}  // namespace cobaltine
