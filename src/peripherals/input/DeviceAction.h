#pragma once
// A function of the device itself that a button can trigger: DPI stage up, down, cycle and hold
// (the hold stage while held), profile cycle, next and previous, wheel mode, a double click, the
// voice assistant and cycling noise cancellation.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class DeviceAction {
    dpiUp,
    dpiDown,
    dpiCycle,
    dpiHold,
    profileCycle,
    wheelMode,
    doubleClick,
    profileNext,
    profilePrevious,
    voiceAssistant,
    noiseCycle,
};

template <>
struct EnumNames<DeviceAction> {
    static constexpr std::array cases{
        NamedCase{DeviceAction::dpiUp, "dpiUp"},
        NamedCase{DeviceAction::dpiDown, "dpiDown"},
        NamedCase{DeviceAction::dpiCycle, "dpiCycle"},
        NamedCase{DeviceAction::dpiHold, "dpiHold"},
        NamedCase{DeviceAction::profileCycle, "profileCycle"},
        NamedCase{DeviceAction::wheelMode, "wheelMode"},
        NamedCase{DeviceAction::doubleClick, "doubleClick"},
        NamedCase{DeviceAction::profileNext, "profileNext"},
        NamedCase{DeviceAction::profilePrevious, "profilePrevious"},
        NamedCase{DeviceAction::voiceAssistant, "voiceAssistant"},
        NamedCase{DeviceAction::noiseCycle, "noiseCycle"},
    };
};

}  // namespace cobaltine
