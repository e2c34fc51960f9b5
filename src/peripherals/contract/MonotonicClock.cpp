#include "peripherals/contract/MonotonicClock.h"

#include <cmath>

namespace cobaltine {

namespace {

class SteadyClock final : public MonotonicClock {
  public:
    [[nodiscard]] TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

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
