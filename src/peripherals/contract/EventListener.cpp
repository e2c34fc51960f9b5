/*
 * Waits for a matching event by handing the channel and the clock to receiveUntil(). The listener
 * shares ownership of both but does not close the channel; FeatureExchange::listening() does that.
 */
#include "peripherals/contract/EventListener.h"

#include "peripherals/contract/ReceiveUntil.h"

#include <utility>

namespace cobaltine {

EventListener::EventListener(std::shared_ptr<EventTransport> transport,
                             std::shared_ptr<const MonotonicClock> clock)
    : transport_(std::move(transport)), clock_(std::move(clock)) {}

Result<Bytes> EventListener::await(Seconds timeout,
                                   const std::function<bool(ByteView report)>& matches) {
    return receiveUntil(*transport_, *clock_, timeout, matches);
}

}  // namespace cobaltine
