#pragma once
// Power: the power values offered to the user of a Razer device. The device takes any value;
// these are the choices shown. Power-off has none (it is not a Razer setting).
#include <map>
#include <vector>

#include "peripherals/device/PowerSetting.h"

namespace cobaltine::razer::Power {

// idle: seconds before sleep; lowBattery: percent.
[[nodiscard]] const std::map<PowerSetting, std::vector<int>>& options();

}  // namespace cobaltine::razer::Power
