#pragma once
// restore: writes one setting so that the device holds the value a given state holds for it. It
// is the one table from a setting key to the capability operation that writes it: settling after
// a probe restores the changed settings from the state read before, and applying a chosen value
// restores a copy of the state that shows the value. Restore never reads the device.
#include "peripherals/Result.h"
#include "peripherals/device/DeviceState.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/Stored.h"

namespace cobaltine {

// Succeeds without a write when the state holds no value for the key, when a condition of the
// key is not met (a DPI the pointer settings do not list as editable, a lift-off without level),
// for `inputs`, and when the device lacks the capability. A failing write ends the restore with
// its error unchanged; in the per-zone lighting writes the zones before it stay written.
[[nodiscard]] Status restore(Peripheral& device, const Stored& key, const DeviceState& state);

// The same restore, telling whether anything went to the device (false for every case that
// succeeds without a write).
[[nodiscard]] Result<bool> restoreSent(Peripheral& device, const Stored& key,
                                       const DeviceState& state);

}  // namespace cobaltine
