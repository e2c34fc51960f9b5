#pragma once
// The primary and secondary clicks, which the input tests assign and guard.
#include "peripherals/input/InputAction.h"

namespace cobaltine::testing {

inline const InputAction left = InputAction::mouse(MouseButton::left);
inline const InputAction right = InputAction::mouse(MouseButton::right);

}  // namespace cobaltine::testing
