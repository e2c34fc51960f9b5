#pragma once
// UnopenedDevice: stands in for a found device for which no device object could be made.
// Opening it gives the candidate's fallback identity, the `failure` error and the `unresponsive`
// note, without any device traffic.
#include <optional>
#include <string>
#include <vector>

#include "peripherals/device/Peripheral.h"

namespace cobaltine {

class UnopenedDevice final : public Peripheral {
  public:
    [[nodiscard]] Result<PeripheralIdentity> identify() override {
        return fail(PeripheralError::failure);
    }
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override {
        return std::optional<BatteryStatus>{};
    }
    [[nodiscard]] std::vector<std::string> report() override { return {}; }
};

}  // namespace cobaltine
