#pragma once
// IndicatorDevice: what the device's indicator lights show.
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/device/IndicatorState.h"

namespace cobaltine {

class IndicatorDevice {
  public:
    virtual ~IndicatorDevice() = default;

    [[nodiscard]] virtual Result<IndicatorState> indicatorState() = 0;
    [[nodiscard]] virtual Status setIndicators(const std::vector<IndicatorMode>& modes) = 0;
};

}  // namespace cobaltine
