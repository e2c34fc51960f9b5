#include "peripherals/contract/MonotonicClock.h"

#include <algorithm>
#include <cmath>

namespace cobaltine {

namespace {

class SteadyClock final : public MonotonicClock {
  public:
    [[nodiscard]] TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

bool MonotonicClock::waitUntil(std::unique_lock<std::mutex>& lock,
                               std::condition_variable& condition, TimePoint deadline,
                               const std::function<bool()>& ready) const {
    // Waits in steps of this clock's own time left, so a clock other than the steady one that
    // does not override this still ends at its deadline.
    while (!ready()) {
        const auto current = now();
        if (current >= deadline) return ready();
        // Bounded, so a distant deadline cannot overflow the real clock's time points.
        const TimePoint::duration day = std::chrono::hours(24);
        condition.wait_for(lock, std::min(deadline - current, day));
    }
    return true;
}

std::shared_ptr<const MonotonicClock> MonotonicClock::system() {
    static const auto clock = std::make_shared<const SteadyClock>();
    return clock;
}

MonotonicClock::TimePoint MonotonicClock::deadline(TimePoint from, Seconds after) {
    using Duration = TimePoint::duration;
    if (std::isnan(after.count()) || after.count() <= 0) return from;
    const auto room = std::chrono::duration_cast<Seconds>(TimePoint::max() - from);
    // A second of slack: the double conversion of `room` may round up past the exact range.
    if (after.count() >= room.count() - 1.0) return TimePoint::max();
    return from + std::chrono::duration_cast<Duration>(after);
}

}  // namespace cobaltine
