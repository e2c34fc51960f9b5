#pragma once
// SensorDevice: sensor settings of a mouse.
#include "peripherals/Result.h"
#include "peripherals/device/SensorSetting.h"
#include "peripherals/device/SensorState.h"

namespace cobaltine {

class SensorDevice {
  public:
    virtual ~SensorDevice() = default;

    [[nodiscard]] virtual Result<SensorState> sensorState() = 0;
    [[nodiscard]] virtual Status setSensor(SensorSetting setting, int value) = 0;
};

}  // namespace cobaltine
