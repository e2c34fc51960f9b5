#pragma once
// RapidTriggerRowsModel: the rapid-trigger block: an on/off row and, while on, one sensitivity
// slider, or two (press and release) when the device keeps a separate release sensitivity. Every
// change gives the whole new rapid-trigger value.
#include <string>
#include <vector>

#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/RapidTrigger.h"

namespace cobaltine {

struct RapidTriggerRowsModel {
    enum class Direction { press, release };

    struct Slider {
        Direction direction;
        std::string label;  // text key
        int tenths = 0;

        friend bool operator==(const Slider&, const Slider&) = default;
    };

    RapidTrigger trigger;
    ClosedRange sensitivity;

    // None while rapid trigger is off.
    [[nodiscard]] std::vector<Slider> sliders() const;
    // Switching on or off; the press sensitivity is brought into the allowed range, so a stored
    // value the device would refuse becomes the nearest bound.
    [[nodiscard]] RapidTrigger toggled(bool isOn) const;
    // One slider's new value, the rest kept.
    [[nodiscard]] RapidTrigger moved(Direction direction, int tenths) const;
};

}  // namespace cobaltine
