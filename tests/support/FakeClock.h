#pragma once
// FakeClock: a monotonic clock that only moves when a test (or a fake transport waiting on it)
// moves it, so timeouts take no real time and end the same way every run.
#include <mutex>

#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class FakeClock final : public MonotonicClock {
  public:
    [[nodiscard]] TimePoint now() const override;
    void advance(Seconds span);
    // Moves to `moment` unless the clock is already past it (it never goes back).
    void advanceTo(TimePoint moment);

  private:
    mutable std::mutex lock_;
    TimePoint now_{std::chrono::hours(1)};
};

}  // namespace cobaltine
