#pragma once
// drivers(): the driver catalogues the program carries, in their order of precedence. The device
// sources are built from them in this order, so an earlier catalogue wins an interface that a
// later one could claim too, and a vendor's brand comes from the first catalogue naming it.
//
// The full order is Razer, Logitech, Corsair, Keychron, Turtle Beach, Apple, Bose, standard; each
// driver's catalogue takes its place here as its module lands. The standard catalogue (LampArray
// of any vendor) is always last: it is offered only what no other catalogue claims.
#include <vector>

#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine {

// Built once, on the first call from any thread, and never changed afterwards.
[[nodiscard]] const std::vector<DriverCatalog>& drivers();

}  // namespace cobaltine
