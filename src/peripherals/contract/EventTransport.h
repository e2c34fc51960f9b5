#pragma once
// EventTransport: an opened, input-only event channel of a device.
#include <memory>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReportObservers.h"

namespace cobaltine {

class EventTransport {
  public:
    virtual ~EventTransport() = default;

    // The oldest queued report, waiting at most `timeout`; fails with `timeout` when none comes
    // and with `transport` once the channel is closed and nothing is left.
    [[nodiscard]] virtual Result<Bytes> receive(Seconds timeout) = 0;
    // Releases the channel; no report is taken afterwards.
    virtual void close() = 0;
    // Receives the reports of a channel opened for pushed delivery.
    [[nodiscard]] virtual std::shared_ptr<ReportObservers> arrivals() const = 0;
};

}  // namespace cobaltine
