/*
 * Pairs each on/off power switch with its text, which ends up in Stored key names such as
 * powerSwitch.saving.
 */
#pragma once
// On/off power-saving switches.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PowerSwitch { saving, motionSaving };

template <>
struct EnumNames<PowerSwitch> {
    static constexpr std::array cases{
        NamedCase{PowerSwitch::saving, "saving"},
        NamedCase{PowerSwitch::motionSaving, "motionSaving"},
    };
};

}  // namespace cobaltine
