#pragma once
// The mouse button a `mouse` input action clicks.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class MouseButton { left, right, middle, back, forward };

template <>
struct EnumNames<MouseButton> {
    static constexpr std::array cases{
        NamedCase{MouseButton::left, "left"},       NamedCase{MouseButton::right, "right"},
        NamedCase{MouseButton::middle, "middle"},   NamedCase{MouseButton::back, "back"},
        NamedCase{MouseButton::forward, "forward"},
    };
};

}  // namespace cobaltine
