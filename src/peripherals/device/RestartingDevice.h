#pragma once
// RestartingDevice: reports the settings whose write restarts it.
#include <set>

#include "peripherals/Result.h"
#include "peripherals/device/Stored.h"

namespace cobaltine {

class RestartingDevice {
  public:
    virtual ~RestartingDevice() = default;

    [[nodiscard]] virtual Result<std::set<Stored>> restarting() = 0;
};

}  // namespace cobaltine
