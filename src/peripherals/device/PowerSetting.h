#pragma once
// Numeric power settings: idle time, power-off time, low-battery threshold.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PowerSetting { idle, powerOff, lowBattery };

template <>
struct EnumNames<PowerSetting> {
    static constexpr std::array cases{
        NamedCase{PowerSetting::idle, "idle"},
        NamedCase{PowerSetting::powerOff, "powerOff"},
        NamedCase{PowerSetting::lowBattery, "lowBattery"},
    };
};

}  // namespace cobaltine
