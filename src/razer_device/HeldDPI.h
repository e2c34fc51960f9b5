#pragma once
// heldDPI: the values a "DPI while held" assignment of a Razer mouse may take: the sensor's DPI
// range on the grid of its first segment, starting at the current DPI brought into the range.
#include <optional>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/PointerSettings.h"

namespace cobaltine::razer {

// None when the settings have no DPI range.
[[nodiscard]] std::optional<Adjustable> heldDPI(const PointerSettings& settings);

}  // namespace cobaltine::razer
