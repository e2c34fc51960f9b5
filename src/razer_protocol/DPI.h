#pragma once
// DPI: the DPI limits of the Razer protocol. Every DPI sent lies in 100...50000 on a 50 grid.
#include <optional>

#include "peripherals/device/DPIRange.h"

namespace cobaltine::razer::DPI {

inline constexpr int minimum = 100;
inline constexpr int step = 50;
inline constexpr int ceiling = 50000;

[[nodiscard]] constexpr bool isValid(int dpi) {
    return dpi >= minimum && dpi <= ceiling && dpi % step == 0;
}

// 100 up to the model's maximum (at most 50000) in steps of 50; none for a maximum of 100 or
// less.
[[nodiscard]] inline std::optional<DPIRange> range(int maximum) {
    return DPIRange::make(minimum, {{maximum < ceiling ? maximum : ceiling, step}});
}

}  // namespace cobaltine::razer::DPI
