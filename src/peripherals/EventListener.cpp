/*
 * Waits on a transport for the first report that a caller's test accepts, giving up at a deadline
 * or on the first receive error.
 */
#include "peripherals/EventListener.h"

#include <utility>

namespace cobaltine {

EventListener::EventListener(std::shared_ptr<EventTransport> transport,
                             std::shared_ptr<const MonotonicClock> clock)
    : transport_(std::move(transport)), clock_(std::move(clock)) {}

Result<Bytes> EventListener::await(Seconds timeout,
                                   const std::function<bool(ByteView report)>& matches) {
    // Fixed once, before the loop: reports that fail the test are dropped and use up the remaining
    // time instead of restarting it.
    const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
    while (true) {
        const auto now = clock_->now();
        if (now >= deadline) return fail(PeripheralError::timeout);
        auto received = transport_->receive(Seconds(deadline - now));
        if (!received) return fail(received.error());
        if (matches(*received)) return std::move(*received);
    }
}

}  // namespace cobaltine
