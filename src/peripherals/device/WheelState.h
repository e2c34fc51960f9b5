/*
 * Holds on/off values keyed by WheelSetting; a switch absent from the map differs from one stored
 * as false, also when states are compared.
 */
#pragma once
// WheelState: a scroll wheel's switches.
#include <map>

#include "peripherals/device/WheelSetting.h"

namespace cobaltine {

struct WheelState {
    WheelState() = default;
    explicit WheelState(std::map<WheelSetting, bool> toggles) : toggles(std::move(toggles)) {}

    std::map<WheelSetting, bool> toggles;

    [[nodiscard]] bool isEmpty() const { return toggles.empty(); }
    friend bool operator==(const WheelState&, const WheelState&) = default;
};

}  // namespace cobaltine
