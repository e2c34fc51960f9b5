#pragma once
// The direction of one scroll step; left and right scroll horizontally.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class ScrollDirection { up, down, left, right };

template <>
struct EnumNames<ScrollDirection> {
    static constexpr std::array cases{
        NamedCase{ScrollDirection::up, "up"},
        NamedCase{ScrollDirection::down, "down"},
        NamedCase{ScrollDirection::left, "left"},
        NamedCase{ScrollDirection::right, "right"},
    };
};

}  // namespace cobaltine
