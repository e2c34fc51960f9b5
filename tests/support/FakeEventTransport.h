#pragma once
// FakeEventTransport: an event channel of a scripted device. Queued channels keep what arrives
// for receive() (each report after its own delay on the FakeClock); pushed channels hand every
// report to their arrivals observers at once. A closed channel takes nothing more.
#include <memory>

#include "peripherals/contract/EventDelivery.h"
#include "peripherals/contract/EventTransport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeInbox.h"

namespace cobaltine {

class FakeEventTransport final : public EventTransport {
  public:
    FakeEventTransport(EventDelivery delivery, std::shared_ptr<FakeClock> clock);

    [[nodiscard]] EventDelivery delivery() const { return delivery_; }
    // A report the device sends, `after` from now (pushed channels ignore the delay).
    void arrive(Bytes report, Seconds after = Seconds{0});
    [[nodiscard]] bool isClosed() const;

    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void close() override;
    [[nodiscard]] std::shared_ptr<ReportObservers> arrivals() const override { return arrivals_; }

  private:
    EventDelivery delivery_;
    std::shared_ptr<ReportObservers> arrivals_;
    FakeInbox inbox_;
};

}  // namespace cobaltine
