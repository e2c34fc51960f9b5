#pragma once
// StepClock: the time of a fuzz run, moved only by the run itself, so no input waits in real
// time and every run of an input ends the same way.
#include <algorithm>
#include <chrono>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class StepClock final : public MonotonicClock {
  public:
    [[nodiscard]] TimePoint now() const override { return now_; }
    void advanceTo(TimePoint moment) { now_ = std::max(now_, moment); }
    void advance(Seconds span) { now_ = deadline(now_, span); }

  private:
    TimePoint now_{std::chrono::hours(1)};
};

}  // namespace cobaltine
