#pragma once
// The Corsair driver's catalogue: the vendor interfaces (usage page 0xFF42, usage 1) of every
// Corsair product, wired or through a receiver, the Bluetooth LE battery profile, and the two
// protocol entries of the one Bragi driver (which framing a device speaks is found at run time).
//
// Built once, on first use, and never changed; reading it and calling its factories is safe from
// any thread.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::corsair {

[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::corsair
