#pragma once
// BrightnessRow: one brightness control of the lighting editor.
#include <optional>
#include <vector>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/ZoneName.h"

namespace cobaltine {

struct BrightnessRow {
    std::vector<LightZone> zones;  // the zones it sets
    Adjustable brightness;         // the value shown and what it may take
    std::optional<ZoneName> name;  // only on the rows of a per-zone split
    bool isMixed = false;          // the covered zones do not all have the same value

    friend bool operator==(const BrightnessRow&, const BrightnessRow&) = default;
};

}  // namespace cobaltine
