#pragma once
// TransientDevice: reports the settings it does not keep (the application re-applies them).
#include <set>

#include "peripherals/device/Stored.h"

namespace cobaltine {

class TransientDevice {
  public:
    virtual ~TransientDevice() = default;

    [[nodiscard]] virtual std::set<Stored> transient() = 0;
};

}  // namespace cobaltine
