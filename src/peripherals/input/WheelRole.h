#pragma once
// What the wheel serves while a `wheelHeld` button is held.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class WheelRole { dpi, volume };

template <>
struct EnumNames<WheelRole> {
    static constexpr std::array cases{
        NamedCase{WheelRole::dpi, "dpi"},
        NamedCase{WheelRole::volume, "volume"},
    };
};

}  // namespace cobaltine
