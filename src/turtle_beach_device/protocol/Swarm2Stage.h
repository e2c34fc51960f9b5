#pragma once
// Swarm2::Stage: one DPI stage of a Swarm II sensor block.
#include "peripherals/device/RGB.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Stage {
    bool isEnabled = false;
    int dpi = 0;
    RGB color;

    friend bool operator==(const Stage&, const Stage&) = default;
};

}  // namespace cobaltine::turtlebeach::Swarm2
