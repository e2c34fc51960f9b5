#pragma once
// HostOrder: what a host device is asked to do, one order at a time.
#include "peripherals/device/HostAction.h"
#include "peripherals/device/HostID.h"

namespace cobaltine {

struct HostOrder {
    HostAction action;
    HostID host;

    friend bool operator==(const HostOrder&, const HostOrder&) = default;
};

}  // namespace cobaltine
