#pragma once
// perform: the guarded way the application sends a host order. It re-reads the hosts, refuses
// when the consequence the user accepted no longer holds, sends the order and verifies it where
// the result can be seen.
#include "peripherals/Result.h"
#include "peripherals/device/HostAction.h"
#include "peripherals/device/HostConsequence.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/HostID.h"

namespace cobaltine {

// Fails invalidValue (nothing sent) when the situation changed since the user accepted, and
// unverified when the read-back does not show the order's effect; device errors pass unchanged.
[[nodiscard]] Status perform(HostDevice& device, HostAction action, const HostID& host,
                             HostConsequence accepted);

}  // namespace cobaltine
