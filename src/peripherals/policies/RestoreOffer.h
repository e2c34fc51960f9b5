#pragma once
// allowsRestore: whether a device's own write journal lets a restore of its originals be offered.
// A restore refuses to write while that journal is pending or unreadable (its interrupted write
// is recovered or set aside first), so no restore is offered meanwhile; it is offered again once
// no journal is left.
#include "peripherals/Result.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/files/Journal.h"

namespace cobaltine {

[[nodiscard]] bool allowsRestore(const Journal::State& journal);

// The same for the journal the device reads now; a failed read passes its error on.
[[nodiscard]] Result<bool> allowsRestore(JournaledDevice& device);

}  // namespace cobaltine
