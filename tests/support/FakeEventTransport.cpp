/*
 * Adapts a FakeInbox to the event channel interface, with the delivery mode fixed at construction
 * deciding whether reports queue for receive() or go to the observers.
 */
#include "tests/support/FakeEventTransport.h"

#include <utility>

namespace cobaltine {

FakeEventTransport::FakeEventTransport(EventDelivery delivery, std::shared_ptr<FakeClock> clock)
    : delivery_(delivery), arrivals_(ReportObservers::make()), inbox_(std::move(clock)) {
    // The false stops the inbox from queueing, so receive() on a pushed channel yields no report,
    // only a timeout or, once closed, a transport error.
    if (delivery_ == EventDelivery::pushed)
        inbox_.setOnArrival([arrivals = arrivals_](ByteView report) { arrivals->deliver(report); },
                            false);
}

void FakeEventTransport::arrive(Bytes report, Seconds after) {
    inbox_.add(std::move(report), delivery_ == EventDelivery::pushed ? Seconds{0} : after);
}

bool FakeEventTransport::isClosed() const {
    return inbox_.isClosed();
}

Result<Bytes> FakeEventTransport::receive(Seconds timeout) {
    return inbox_.receive(timeout);
}

void FakeEventTransport::close() {
    inbox_.close();
}

}  // namespace cobaltine
