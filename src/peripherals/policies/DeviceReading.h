#pragma once
// Reading a device into a DeviceState, written once for every device: what a device offers is
// found by asking which capability interfaces it adopts, and only those are read, all within one
// pass (inOnePass). A capability read that fails as unreachable (transport, timeout, cancelled,
// asleep) ends the whole read; `notSupported` leaves the capability absent silently; any other
// failure leaves it absent and marks it unreadable.
#include <optional>
#include <set>

#include "peripherals/Result.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/device/Capability.h"
#include "peripherals/device/DeviceState.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PeripheralKind.h"
#include "peripherals/policies/Opened.h"

namespace cobaltine {

// Everything the device offers, with its notes, setting sets, means, whether its originals can
// be restored and its journal note. Fails as a whole, never with a partly read state.
[[nodiscard]] Result<DeviceState> state(Peripheral& device);

// The same reading without asking whether originals can be restored (canRestore stays false):
// for a reading made only to be compared with another, such as a probe's own before and after
// its write, which shows nobody an offer. The devices judge the offer from what they hold at each
// ask, which can cost many requests (a keyboard's whole key table).
[[nodiscard]] Result<DeviceState> stateToCompare(Peripheral& device);

// A copy of `known` with the given capabilities read again (each first taken off the unreadable
// list); notes, setting sets, means and canRestore stay as given, and a capability the device
// does not adopt keeps its given value. The first unreachable failure fails the whole refresh.
[[nodiscard]] Result<DeviceState> refreshed(Peripheral& device, const DeviceState& known,
                                            const std::set<Capability>& capabilities);

// Identifies and reads a newly found device for the device list; never fails. `proposed` is the
// kind the candidate's interfaces declare. On a failure the result carries a fallback identity
// made without device traffic (the device's listing, else the candidate's product) and a state
// with only the `asleep` or `unresponsive` note.
[[nodiscard]] Opened opened(Peripheral& device, const DeviceCandidate& candidate,
                            std::optional<PeripheralKind> proposed);

}  // namespace cobaltine
