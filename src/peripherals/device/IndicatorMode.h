/*
 * Defines what an indicator light can show and pairs each mode with its text through EnumNames, so
 * a new mode needs an entry in both lists.
 */
#pragma once
// What an indicator light on the device shows.
#include <array>

#include "peripherals/EnumNames.h"

namespace cobaltine {

enum class IndicatorMode { off, battery, connection, polling, dpi };

template <>
struct EnumNames<IndicatorMode> {
    static constexpr std::array cases{
        NamedCase{IndicatorMode::off, "off"},
        NamedCase{IndicatorMode::battery, "battery"},
        NamedCase{IndicatorMode::connection, "connection"},
        NamedCase{IndicatorMode::polling, "polling"},
        NamedCase{IndicatorMode::dpi, "dpi"},
    };
};

}  // namespace cobaltine
