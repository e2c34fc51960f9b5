#pragma once
// SystemDevice: the trivial device object for devices the operating system already describes:
// a fixed identity, a battery callback and fixed report lines. Nothing fails.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/device/Peripheral.h"

namespace cobaltine {

class SystemDevice final : public Peripheral {
public:
    using Level = std::function<std::optional<BatteryStatus>()>;

    SystemDevice(PeripheralIdentity identity, Level battery, std::vector<std::string> report)
        : identity_(std::move(identity)), level_(std::move(battery)), lines_(std::move(report)) {}

    Result<PeripheralIdentity> identify() override { return identity_; }
    Result<std::optional<BatteryStatus>> battery() override {
        return level_ ? level_() : std::nullopt;
    }
    std::vector<std::string> report() override { return lines_; }

private:
    PeripheralIdentity identity_;
    Level level_;
    std::vector<std::string> lines_;
};

}  // namespace cobaltine
