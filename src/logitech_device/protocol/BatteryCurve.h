#pragma once
// BatteryCurve: the charge of a Logitech mouse's cell read from its voltage, interpolated
// linearly between 13 points from 4186 mV (100 %) down to 3500 mV (0 %).
namespace cobaltine::logitech::BatteryCurve {

// 0...100: above 4186 mV gives 100, at or below 3500 mV gives 0, between two points the
// interpolation truncated toward zero.
[[nodiscard]] int percent(int millivolts);

}  // namespace cobaltine::logitech::BatteryCurve
