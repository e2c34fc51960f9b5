#pragma once
// The Logitech driver's catalogue: a HID++ 2.0 interface of any Logitech product (the receiver's
// or cable's vendor collection 0xFF00, or 0xFF43:0x0202 over Bluetooth LE) becomes a
// LogitechMouse; a Logitech mouse seen only as a Bluetooth LE peripheral shows its battery.
//
// Built once, on first use, and never changed; reading it and calling its factories is safe from
// any thread. Each factory call builds a new, independent device object.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::logitech {

// The catalogue the registry lists second, after Razer's.
[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::logitech
