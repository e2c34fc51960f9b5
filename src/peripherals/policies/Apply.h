#pragma once
// apply: writes a value the user chose for one setting to the device: the value is first put
// into a copy of the device's current state, which must be able to hold it, and that copy is
// then restored for the one key.
#include "peripherals/Result.h"
#include "peripherals/device/DeviceState.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/Stored.h"
#include "peripherals/policies/Chosen.h"

namespace cobaltine {

// Fails with invalidValue, without device traffic, when the state cannot hold the value for the
// key (wrong case, outside the range or options, missing entry, a key not chosen one value at a
// time). Fails with notSupported when nothing would go to the device: the device lacks the
// capability, or the setting is not editable (a DPI outside the pointer's editable parts); a
// chosen value is never reported written when it was not. Otherwise the write's own result.
[[nodiscard]] Status apply(Peripheral& device, const Chosen& value, const Stored& key,
                           const DeviceState& state);

}  // namespace cobaltine
