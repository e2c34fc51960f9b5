#pragma once
// LiftOffLevels: the lift-off distances of a Razer mouse. The level on the wire is the position
// in `heights`.
#include <array>

#include "peripherals/device/LiftOffState.h"

namespace cobaltine::razer::LiftOffLevels {

inline constexpr int count = 3;
inline constexpr std::array<LiftOffState::Height, count> heights{
    LiftOffState::Height::low, LiftOffState::Height::medium, LiftOffState::Height::high};

}  // namespace cobaltine::razer::LiftOffLevels
