#pragma once
// PowerDevice: idle and power-off times, the low-battery threshold and power-saving switches.
#include "peripherals/Result.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerState.h"
#include "peripherals/device/PowerSwitch.h"

namespace cobaltine {

class PowerDevice {
  public:
    virtual ~PowerDevice() = default;

    [[nodiscard]] virtual Result<PowerState> powerState() = 0;
    [[nodiscard]] virtual Status setPower(PowerSetting setting, int value) = 0;
    // Devices with power-saving switches provide this.
    [[nodiscard]] virtual Status setPower(PowerSwitch, bool /*isOn*/) {
        return fail(PeripheralError::notSupported);
    }
    // Switches a setting on or off as a whole (named apart from setPower(setting, value), which
    // an int/bool overload would confuse). Devices with switchable settings provide this.
    [[nodiscard]] virtual Status setPowerActive(PowerSetting, bool /*isActive*/) {
        return fail(PeripheralError::notSupported);
    }
};

}  // namespace cobaltine
