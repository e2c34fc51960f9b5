#pragma once
// PersistentDevice: reports the settings it keeps in its own memory.
#include <set>

#include "peripherals/Result.h"
#include "peripherals/device/Stored.h"

namespace cobaltine {

class PersistentDevice {
  public:
    virtual ~PersistentDevice() = default;

    [[nodiscard]] virtual Result<std::set<Stored>> persistent() = 0;
};

}  // namespace cobaltine
