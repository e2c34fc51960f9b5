#pragma once
// SwitchDevice: debounce times and the Windows-key lock.
#include "peripherals/Result.h"
#include "peripherals/device/SwitchSetting.h"
#include "peripherals/device/SwitchState.h"

namespace cobaltine {

class SwitchDevice {
  public:
    virtual ~SwitchDevice() = default;

    [[nodiscard]] virtual Result<SwitchState> switchState() = 0;
    [[nodiscard]] virtual Status setSwitch(SwitchSetting setting, int value) = 0;
};

}  // namespace cobaltine
