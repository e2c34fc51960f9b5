#pragma once
// The DPI range of the card tests' mice: 100 to 26000 in steps of 50.
#include "peripherals/device/DPIRange.h"

namespace cobaltine {

inline const DPIRange wideDPIRange = *DPIRange::make(100, {{26000, 50}});

}  // namespace cobaltine
