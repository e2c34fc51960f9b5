#pragma once
// PowerOptions: the usual time choices offered for devices that accept any idle or power-off
// time, always including the device's current value.
#include <map>
#include <optional>
#include <vector>

#include "peripherals/device/PowerSetting.h"

namespace cobaltine {

struct PowerOptions {
    // Seconds per setting; lowBattery has no entry.
    [[nodiscard]] static const std::map<PowerSetting, std::vector<int>>& common();
    // The common choices with `current` added, without duplicates, ascending; none for a
    // setting without common choices.
    [[nodiscard]] static std::optional<std::vector<int>> options(PowerSetting setting, int current);
};

}  // namespace cobaltine
