#pragma once
// KeyboardSettings: the travel-related settings of an analog keyboard in one profile: the
// reference key's travel, and the profile-wide switches when the device reports them.
#include <optional>

#include "peripherals/device/SnapTap.h"
#include "peripherals/device/Travel.h"

namespace cobaltine::razer {

struct KeyboardSettings {
    Travel travel;                     // actuation and rapid trigger of the reference key
    std::optional<bool> isContinuous;  // continuous rapid trigger; none when not reported
    std::optional<SnapTap> snapTap;    // none when not reported

    friend bool operator==(const KeyboardSettings&, const KeyboardSettings&) = default;
};

}  // namespace cobaltine::razer
