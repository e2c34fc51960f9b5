#pragma once
// DPI: the DPI limits of the Razer protocol. Every DPI sent lies in 100...50000 on a 50 grid.
namespace cobaltine::razer::DPI {

inline constexpr int minimum = 100;
inline constexpr int step = 50;
inline constexpr int ceiling = 50000;

[[nodiscard]] constexpr bool isValid(int dpi) {
    return dpi >= minimum && dpi <= ceiling && dpi % step == 0;
}

}  // namespace cobaltine::razer::DPI
