#pragma once
// HostDevice: the host slots of a multi-host device. The application goes through perform()
// (HostOrders.h), which checks and verifies each order.
#include <optional>

#include "peripherals/HostOrder.h"
#include "peripherals/HostState.h"
#include "peripherals/Result.h"

namespace cobaltine {

class HostDevice {
  public:
    virtual ~HostDevice() = default;

    [[nodiscard]] virtual Result<std::optional<HostState>> hostState() = 0;
    [[nodiscard]] virtual Status performHost(const HostOrder& order) = 0;
};

}  // namespace cobaltine
