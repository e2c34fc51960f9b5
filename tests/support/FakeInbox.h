#pragma once
// FakeInbox: the input side of the fake transports. Each report arrives at a moment of a
// FakeClock; a receive that has to wait moves the clock to the next arrival, or to its deadline
// when nothing arrives in time (silence), so waits cost no real time.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "tests/support/FakeClock.h"

namespace cobaltine {

class FakeInbox {
  public:
    using OnArrival = std::function<void(ByteView report)>;

    explicit FakeInbox(std::shared_ptr<FakeClock> clock);

    // Called, outside the inbox's lock, with every report as it arrives. With `keeps` false the
    // report is only handed over, not kept for receive().
    void setOnArrival(OnArrival onArrival, bool keeps = true);

    // A report that arrives `after` from now.
    void add(Bytes report, Seconds after = Seconds{0});
    // The oldest arrived report, waiting (on the fake clock) at most `timeout`: `timeout` when
    // nothing arrives in time, `transport` when closed and empty.
    [[nodiscard]] Result<Bytes> receive(Seconds timeout);
    // Drops the reports that have arrived; later ones still come.
    void discardArrived();
    // Nothing arrives any more.
    void close();
    [[nodiscard]] bool isClosed() const;

  private:
    struct Pending {
        MonotonicClock::TimePoint due;
        Bytes report;
    };
    // Moves what is due into `arrived_`; returns the reports to hand to onArrival.
    std::vector<Bytes> settleLocked();
    void announce(const std::vector<Bytes>& reports);

    std::shared_ptr<FakeClock> clock_;
    mutable std::mutex lock_;
    std::vector<Pending> pending_;  // in order of arrival time, then of adding
    std::deque<Bytes> arrived_;
    bool isClosed_ = false;
    OnArrival onArrival_;
    bool keeps_ = true;
};

}  // namespace cobaltine
