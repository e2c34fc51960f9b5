#pragma once
// AnalogKeysState: the analog-key settings of a keyboard whose keys have an adjustable actuation
// point. Travel and sensitivities are in tenths of a millimetre.
#include <optional>
#include <vector>

#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/SnapTap.h"
#include "peripherals/device/Travel.h"

namespace cobaltine {

struct AnalogKeysState {
    Travel travel;                     // common to the keys
    std::optional<bool> isContinuous;  // continuous rapid trigger; none without such a switch
    std::optional<SnapTap> snapTap;    // none when the device has no snap tap
    ClosedRange actuation;             // the actuation points the device accepts
    ClosedRange sensitivity;           // the rapid-trigger sensitivities it accepts
    std::vector<int> keys;             // ids of the analog keys
    std::optional<int> profile;        // the on-board profile the values belong to

    // No setting is known; the ranges, keys and profile are not consulted.
    [[nodiscard]] bool isEmpty() const {
        return !travel.actuation && !travel.rapidTrigger && !isContinuous && !snapTap;
    }

    friend bool operator==(const AnalogKeysState&, const AnalogKeysState&) = default;
};

}  // namespace cobaltine
