#pragma once
// What the Channel's button tables, layout, profiles and assignments agree on.
#include "razer_protocol/ButtonAction.h"

namespace cobaltine::razer {

// Button and key ids travel as one byte; 0 names no button.
inline constexpr int lastButtonID = 255;

// The click every assignment must leave reachable.
inline const ButtonAction primaryClick = ButtonAction::mouse(MouseFunction::left);

// A profile number or id that fits its one-byte field.
[[nodiscard]] inline bool isByte(int value) {
    return value >= 0 && value <= 255;
}

}  // namespace cobaltine::razer
