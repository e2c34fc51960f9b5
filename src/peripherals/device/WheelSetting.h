/*
 * Lists the wheel switches and pairs each with its text; a new enumerator needs its own NamedCase
 * in the table too.
 */
#pragma once
// Scroll-wheel switches.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class WheelSetting { freeSpin, acceleration, smartReel };

template <>
struct EnumNames<WheelSetting> {
    static constexpr std::array cases{
        NamedCase{WheelSetting::freeSpin, "freeSpin"},
        NamedCase{WheelSetting::acceleration, "acceleration"},
        NamedCase{WheelSetting::smartReel, "smartReel"},
    };
};

}  // namespace cobaltine
