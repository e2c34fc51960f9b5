#pragma once
// HoldStage: the resolution a mouse applies while a button is held.
#include <optional>

#include "peripherals/device/RGB.h"

namespace cobaltine {

struct HoldStage {
    HoldStage(int dpi, bool isEnabled, std::optional<RGB> color = std::nullopt)
        : dpi(dpi), isEnabled(isEnabled), color(color) {}

    int dpi = 0;
    bool isEnabled = false;
    std::optional<RGB> color;

    friend bool operator==(const HoldStage&, const HoldStage&) = default;
};

}  // namespace cobaltine
