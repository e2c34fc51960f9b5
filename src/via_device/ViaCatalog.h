#pragma once
// The VIA driver's catalogue: Keychron's VIA keyboards through ViaKeyboard, any other vendor's VIA
// keyboard through the read-only ViaGenericKeyboard once it confirms the protocol version, and
// Keychron keyboards over Bluetooth LE as battery-only devices. Built once, on first use; safe to
// read from any thread.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::via {

// The catalogue the registry lists fourth.
[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::via
