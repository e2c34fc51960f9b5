#pragma once
// The Turtle Beach driver's catalogue (brand "ROCCAT"): the report interfaces of the Kone Pro Air
// on its cable and its receiver, the feature-report interfaces of the Burst II Pro on its cable or
// receiver, of the Burst II Air on its cable or receiver and over Bluetooth LE and of the Kone II
// on its cable, the Bluetooth LE batteries of the family's mice, and their protocol entries.
//
// Built once, on first use, and never changed; reading it and calling its factories is safe from
// any thread.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::turtlebeach {

[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::turtlebeach
