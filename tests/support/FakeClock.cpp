#include "tests/support/FakeClock.h"

#include <algorithm>

namespace cobaltine {

MonotonicClock::TimePoint FakeClock::now() const {
    std::lock_guard guard(lock_);
    return now_;
}

void FakeClock::advance(Seconds span) {
    std::lock_guard guard(lock_);
    now_ = deadline(now_, span);
}

void FakeClock::advanceTo(TimePoint moment) {
    std::lock_guard guard(lock_);
    now_ = std::max(now_, moment);
}

}  // namespace cobaltine
