#pragma once
// The Turtle Beach driver's catalogue (brand "ROCCAT"): the feature-report interfaces of the
// Burst II Air on its cable or receiver and over Bluetooth LE and of the Kone II on its cable, and
// their protocol entries. The other Turtle Beach and ROCCAT families join it at their places as
// they land.
//
// Built once, on first use, and never changed; reading it and calling its factories is safe from
// any thread.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::turtlebeach {

[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::turtlebeach
