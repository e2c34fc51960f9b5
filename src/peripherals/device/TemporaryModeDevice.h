#pragma once
// TemporaryModeDevice: a device the application puts in a temporary mode, which it must leave when
// the application quits.
#include "peripherals/Result.h"

namespace cobaltine {

class TemporaryModeDevice {
  public:
    virtual ~TemporaryModeDevice() = default;

    [[nodiscard]] virtual Status leaveTemporaryMode() = 0;
};

}  // namespace cobaltine
