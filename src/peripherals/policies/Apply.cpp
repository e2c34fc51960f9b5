#include "peripherals/policies/Apply.h"

#include "peripherals/policies/Restore.h"

namespace cobaltine {

Status apply(Peripheral& device, const Chosen& value, const Stored& key, const DeviceState& state) {
    DeviceState shown = state;
    if (!shown.show(value, key)) return fail(PeripheralError::invalidValue);
    const Result<bool> sent = restoreSent(device, key, shown);
    if (!sent) return fail(sent.error());
    // Restoring counts a missing capability or a read-only DPI as nothing to do; for a chosen
    // value that would tell the caller the value was written while the device never saw it.
    if (!*sent) return fail(PeripheralError::notSupported);
    return ok();
}

}  // namespace cobaltine
