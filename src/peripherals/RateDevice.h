/*
 * Interface for reading and setting a device's polling rate; both calls report failure through
 * their result, and a successful read may still hold no state.
 */
#pragma once
// RateDevice: the polling rate.
#include <optional>

#include "peripherals/PollingRate.h"
#include "peripherals/RateState.h"
#include "peripherals/Result.h"

namespace cobaltine {

class RateDevice {
  public:
    virtual ~RateDevice() = default;

    [[nodiscard]] virtual Result<std::optional<RateState>> rateState() = 0;
    [[nodiscard]] virtual Status setPollingRate(PollingRate rate) = 0;
};

}  // namespace cobaltine
