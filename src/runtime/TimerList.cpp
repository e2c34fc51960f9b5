/*
 * Keeps two maps in step: the jobs sorted by deadline and id, and each id's deadline, which lets
 * cancel() rebuild the sorted key from an id alone. Code that adds or takes a timer must touch
 * both.
 */
#include "runtime/TimerList.h"

namespace cobaltine {

TimerList::TimerId TimerList::add(MonotonicClock::TimePoint at, Job job) {
    const TimerId timer = nextTimer_++;
    timers_.emplace(std::pair{at, timer}, std::move(job));
    deadlines_.emplace(timer, at);
    return timer;
}

TimerList::Job TimerList::cancel(TimerId timer) {
    const auto found = deadlines_.find(timer);
    if (found == deadlines_.end()) return nullptr;
    auto node = timers_.extract(std::pair{found->second, timer});
    deadlines_.erase(found);
    return std::move(node.mapped());
}

TimerList::Job TimerList::takeDue(MonotonicClock::TimePoint now) {
    // A deadline equal to `now` counts as due. Ids rise from 1, so of two timers at one deadline
    // the one set first comes out first.
    if (timers_.empty() || timers_.begin()->first.first > now) return nullptr;
    auto node = timers_.extract(timers_.begin());
    deadlines_.erase(node.key().second);
    return std::move(node.mapped());
}

std::optional<MonotonicClock::TimePoint> TimerList::next() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

std::map<std::pair<MonotonicClock::TimePoint, TimerList::TimerId>, TimerList::Job>
TimerList::takeAll() {
    deadlines_.clear();
    return std::exchange(timers_, {});
}

}  // namespace cobaltine
