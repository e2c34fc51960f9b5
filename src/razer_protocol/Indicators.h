#pragma once
// Indicators: the three indicator lights of a Razer receiver. Each takes one mode, sent as its
// position in `modes`.
#include <array>
#include <cstdint>
#include <optional>

#include "peripherals/device/IndicatorMode.h"

namespace cobaltine::razer::Indicators {

inline constexpr int count = 3;

// By wire value 0x00 to 0x04.
inline constexpr std::array modes{IndicatorMode::off, IndicatorMode::battery,
                                  IndicatorMode::connection, IndicatorMode::polling,
                                  IndicatorMode::dpi};

[[nodiscard]] constexpr std::optional<IndicatorMode> mode(std::uint8_t wireValue) {
    if (wireValue >= modes.size()) return std::nullopt;
    return modes[wireValue];
}

[[nodiscard]] constexpr std::uint8_t wireValue(IndicatorMode mode) {
    for (std::uint8_t i = 0; i < modes.size(); ++i)
        if (modes[i] == mode) return i;
    return 0x00;
}

}  // namespace cobaltine::razer::Indicators
