#pragma once
// The parts of a mouse's pointer settings that can be written. It has no stored raw value; its case
// name is its text where one is needed.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class PointerSetting { dpi, stageValues, activeStage, liftOff, stageColors, hold };

template <>
struct EnumNames<PointerSetting> {
    static constexpr std::array cases{
        NamedCase{PointerSetting::dpi, "dpi"},
        NamedCase{PointerSetting::stageValues, "stageValues"},
        NamedCase{PointerSetting::activeStage, "activeStage"},
        NamedCase{PointerSetting::liftOff, "liftOff"},
        NamedCase{PointerSetting::stageColors, "stageColors"},
        NamedCase{PointerSetting::hold, "hold"},
    };
};

}  // namespace cobaltine
