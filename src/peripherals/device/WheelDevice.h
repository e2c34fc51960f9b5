/*
 * Interface through which a caller reads a wheel's switches together as one WheelState and changes
 * them one WheelSetting at a time.
 */
#pragma once
// WheelDevice: scroll-wheel switches.
#include "peripherals/Result.h"
#include "peripherals/device/WheelSetting.h"
#include "peripherals/device/WheelState.h"

namespace cobaltine {

class WheelDevice {
  public:
    virtual ~WheelDevice() = default;

    [[nodiscard]] virtual Result<WheelState> wheelState() = 0;
    [[nodiscard]] virtual Status setWheel(WheelSetting setting, bool isOn) = 0;
};

}  // namespace cobaltine
