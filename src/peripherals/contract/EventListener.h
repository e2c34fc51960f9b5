#pragma once
// EventListener: a driver's hold on one opened event channel while it waits for an event.
#include <functional>
#include <memory>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/EventTransport.h"
#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class EventListener {
  public:
    explicit EventListener(std::shared_ptr<EventTransport> transport,
                           std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const std::shared_ptr<EventTransport>& transport() const { return transport_; }

    // The first report within `timeout` that `matches` accepts, ignoring the others. Fails with
    // `timeout` when the time runs out and with the channel's own error when it fails.
    [[nodiscard]] Result<Bytes> await(Seconds timeout,
                                      const std::function<bool(ByteView report)>& matches);

  private:
    std::shared_ptr<EventTransport> transport_;
    std::shared_ptr<const MonotonicClock> clock_;
};

}  // namespace cobaltine
