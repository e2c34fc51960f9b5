#pragma once
// The Bose catalogue: Bose headsets paired over Bluetooth classic, driven over BMAP on their
// serial-port channel. Built once, on first use; safe to read from any thread.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::bose {

// The catalogue the registry lists after Apple's, before the standard catalogue.
[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::bose
