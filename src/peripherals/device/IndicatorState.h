#pragma once
// IndicatorState: the modes of a device's indicator lights, one per light, and those offered.
#include <vector>

#include "peripherals/device/IndicatorMode.h"

namespace cobaltine {

struct IndicatorState {
    std::vector<IndicatorMode> modes;    // in force, in the device's order
    std::vector<IndicatorMode> options;  // offered by the device

    // Empty when no light reports a mode; the options are not consulted.
    [[nodiscard]] bool isEmpty() const { return modes.empty(); }
    friend bool operator==(const IndicatorState&, const IndicatorState&) = default;
};

}  // namespace cobaltine
