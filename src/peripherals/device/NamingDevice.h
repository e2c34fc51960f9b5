#pragma once
// NamingDevice: a device name the user can change.
#include <optional>
#include <string>

#include "peripherals/Result.h"
#include "peripherals/device/EditableName.h"

namespace cobaltine {

class NamingDevice {
  public:
    virtual ~NamingDevice() = default;

    [[nodiscard]] virtual Result<std::optional<EditableName>> deviceName() = 0;
    [[nodiscard]] virtual Status setDeviceName(const std::string& name) = 0;
};

}  // namespace cobaltine
