#pragma once
// Opened: what opening a newly found device gives the device list: who it is, what was read, and
// the error that stopped the opening (then the identity is the fallback one and the state holds
// only a note).
#include <optional>

#include "peripherals/contract/PeripheralError.h"
#include "peripherals/contract/PeripheralIdentity.h"
#include "peripherals/device/DeviceState.h"

namespace cobaltine {

struct Opened {
    PeripheralIdentity identity;
    DeviceState state;
    std::optional<PeripheralError> failure;  // none when the opening succeeded

    [[nodiscard]] bool isPartial() const { return failure.has_value(); }

    friend bool operator==(const Opened&, const Opened&) = default;
};

}  // namespace cobaltine
