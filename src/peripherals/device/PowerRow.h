#pragma once
// PowerRow: one power setting as the setting screens show it.
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/PowerSetting.h"

namespace cobaltine {

struct PowerRow {
    PowerSetting setting;
    Adjustable choice;
    bool isOff = false;     // the setting is switched off now
    bool canBeOff = false;  // the setting can be switched on and off

    friend bool operator==(const PowerRow&, const PowerRow&) = default;
};

}  // namespace cobaltine
