#pragma once
// PointerDevice: DPI, DPI stages and lift-off of a mouse.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/device/DPIStages.h"
#include "peripherals/device/HoldStage.h"
#include "peripherals/device/PointerSettings.h"

namespace cobaltine {

class PointerDevice {
  public:
    virtual ~PointerDevice() = default;

    [[nodiscard]] virtual Result<PointerSettings> pointerSettings() = 0;
    [[nodiscard]] virtual Status setDPI(int dpi, std::optional<int> vertical) = 0;
    [[nodiscard]] virtual Status setDPIStages(const DPIStages& stages) = 0;
    [[nodiscard]] virtual Status setLiftOff(int value) = 0;
    // Only a few devices hold a DPI stage while a button is held.
    [[nodiscard]] virtual Status setHoldStage(const HoldStage&) {
        return fail(PeripheralError::notSupported);
    }
};

}  // namespace cobaltine
