/*
 * Interface for reading a device's polling rate state, which may be absent even when the read
 * succeeds, and for setting the rate.
 */
#pragma once
// RateDevice: the polling rate.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/device/PollingRate.h"
#include "peripherals/device/RateState.h"

namespace cobaltine {

class RateDevice {
  public:
    virtual ~RateDevice() = default;

    [[nodiscard]] virtual Result<std::optional<RateState>> rateState() = 0;
    [[nodiscard]] virtual Status setPollingRate(PollingRate rate) = 0;
};

}  // namespace cobaltine
