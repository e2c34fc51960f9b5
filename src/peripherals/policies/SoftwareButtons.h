#pragma once
// SoftwareButtons: which mouse buttons the software remapper may take over. Buttons outside
// 2...7 always reach the system, whatever is assigned to them, so the clicks stay usable.
#include <set>

#include "peripherals/device/ClosedRange.h"

namespace cobaltine::SoftwareButtons {

inline constexpr ClosedRange remappable{2, 7};

// An assigned button in the remappable range: the remapper swallows its own event.
[[nodiscard]] inline bool isSwallowed(int button, const std::set<int>& assigned) {
    return remappable.contains(button) && assigned.contains(button);
}

}  // namespace cobaltine::SoftwareButtons
