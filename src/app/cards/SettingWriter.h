#pragma once
// SettingWriter: the store's setters of the selected device's settings, as the cards call them.
// Each call is one change of one setting; a value made of several parts (the stage list, the hold
// stage) is always passed whole. The application hands the calls to the device store; tests
// record them.
#include <optional>

#include "peripherals/device/DPIStages.h"
#include "peripherals/device/HoldStage.h"
#include "peripherals/device/PollingRate.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerSwitch.h"
#include "peripherals/device/SensorSetting.h"
#include "peripherals/device/SwitchSetting.h"
#include "peripherals/device/WheelSetting.h"

namespace cobaltine {

class SettingWriter {
  public:
    virtual ~SettingWriter() = default;

    virtual void setDPI(int dpi, std::optional<int> vertical) = 0;
    virtual void setStages(const DPIStages& stages) = 0;
    virtual void setHoldStage(const HoldStage& hold) = 0;
    // A position in the device's list of lift-off heights.
    virtual void setLiftOff(int level) = 0;
    virtual void setPollingRate(const PollingRate& rate) = 0;
    virtual void setWheel(WheelSetting setting, bool isOn) = 0;
    virtual void setSensor(SensorSetting setting, int value) = 0;
    virtual void setSwitch(SwitchSetting setting, int value) = 0;
    virtual void setPowerSwitch(PowerSwitch power, bool isOn) = 0;
    virtual void setPower(PowerSetting setting, int value) = 0;
    // A power setting that can be switched off: none switches it off.
    virtual void setPowerTo(PowerSetting setting, std::optional<int> value) = 0;
};

}  // namespace cobaltine
