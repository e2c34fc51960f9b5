#pragma once
// RestorableDevice: can write the originals kept before the first write back to the device.
#include "peripherals/Result.h"

namespace cobaltine {

class RestorableDevice {
  public:
    virtual ~RestorableDevice() = default;

    // The device now holds memory contents that differ from the kept originals.
    [[nodiscard]] virtual Result<bool> canRestore() = 0;
    [[nodiscard]] virtual Status restoreOriginal() = 0;
};

}  // namespace cobaltine
