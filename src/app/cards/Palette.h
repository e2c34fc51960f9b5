#pragma once
// The eight fixed colours a user may give a device colour (an effect's colours, a DPI stage's
// colour): red, orange, yellow, green, cyan, blue, purple, white, in this order.
#include <array>
#include <optional>

#include "peripherals/device/RGB.h"

namespace cobaltine {

inline constexpr std::array<RGB, 8> palette{{
    {255, 0, 0},
    {255, 128, 0},
    {255, 255, 0},
    {0, 255, 0},
    {0, 255, 255},
    {0, 0, 255},
    {160, 0, 255},
    {255, 255, 255},
}};

// Whether the swatch of `color` is marked for `selection`: only an exact match is.
[[nodiscard]] constexpr bool isMarked(const RGB& color, const std::optional<RGB>& selection) {
    return selection && *selection == color;
}

}  // namespace cobaltine
