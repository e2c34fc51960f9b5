#pragma once
// HostDevice: the host slots of a multi-host device. The application goes through perform()
// (HostOrders.h), which checks and verifies each order.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/contract/HostOrder.h"
#include "peripherals/device/HostState.h"

namespace cobaltine {

class HostDevice {
  public:
    virtual ~HostDevice() = default;

    [[nodiscard]] virtual Result<std::optional<HostState>> hostState() = 0;
    [[nodiscard]] virtual Status performHost(const HostOrder& order) = 0;
};

}  // namespace cobaltine
