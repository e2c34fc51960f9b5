#pragma once
// ListedDevice: a device whose identity is known without asking it (from its driver's model table).
#include "peripherals/contract/PeripheralIdentity.h"

namespace cobaltine {

class ListedDevice {
  public:
    virtual ~ListedDevice() = default;

    [[nodiscard]] virtual PeripheralIdentity listing() const = 0;
};

}  // namespace cobaltine
