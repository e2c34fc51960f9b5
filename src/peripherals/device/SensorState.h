/*
 * Holds a mouse's sensor settings as a map from setting to adjustable value; a default-constructed
 * state is empty, and equality compares the whole map.
 */
#pragma once
// SensorState: a mouse's sensor settings.
#include <map>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/SensorSetting.h"

namespace cobaltine {

struct SensorState {
    SensorState() = default;
    explicit SensorState(std::map<SensorSetting, Adjustable> settings)
        : settings(std::move(settings)) {}

    std::map<SensorSetting, Adjustable> settings;

    [[nodiscard]] bool isEmpty() const { return settings.empty(); }
    friend bool operator==(const SensorState&, const SensorState&) = default;
};

}  // namespace cobaltine
