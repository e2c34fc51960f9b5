/*
 * Lists a mouse's sensor settings with the text of each, which ends up in Stored key names such as
 * sensor.angle. The enum's order is also the order in which SensorState's map iterates.
 */
#pragma once
// Sensor settings of a mouse.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class SensorSetting { angleSnapping, angle, surface, motionSync, rippleControl };

template <>
struct EnumNames<SensorSetting> {
    static constexpr std::array cases{
        NamedCase{SensorSetting::angleSnapping, "angleSnapping"},
        NamedCase{SensorSetting::angle, "angle"},
        NamedCase{SensorSetting::surface, "surface"},
        NamedCase{SensorSetting::motionSync, "motionSync"},
        NamedCase{SensorSetting::rippleControl, "rippleControl"},
    };
};

}  // namespace cobaltine
