#pragma once
// The mouse-button actions the button tests assign, named by their button.
#include "razer_protocol/ButtonAction.h"

namespace cobaltine::razer::testing {

inline const ButtonAction left = ButtonAction::mouse(MouseFunction::left);
inline const ButtonAction right = ButtonAction::mouse(MouseFunction::right);
inline const ButtonAction middle = ButtonAction::mouse(MouseFunction::middle);
inline const ButtonAction back = ButtonAction::mouse(MouseFunction::back);
inline const ButtonAction forward = ButtonAction::mouse(MouseFunction::forward);

}  // namespace cobaltine::razer::testing
