#pragma once
// The Apple catalogue: Apple mice, keyboards and trackpads are not configured, only listed with
// the battery the system reports. Its system profile makes the system monitor list them under
// "Apple" and keeps profiles without a vendor (the generic VIA profile) off their interfaces.
// Built once, on first use; safe to read from any thread.
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine::apple {

// The catalogue the registry lists sixth.
[[nodiscard]] const DriverCatalog& driverCatalog();

}  // namespace cobaltine::apple
