#pragma once
// LightingDevice: brightness, effects and idle lighting per zone (and per profile where the device
// keeps lighting per profile).
#include <optional>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/LightingState.h"

namespace cobaltine {

class LightingDevice {
  public:
    virtual ~LightingDevice() = default;

    [[nodiscard]] virtual Result<LightingState> lightingState() = 0;
    [[nodiscard]] virtual Status setBrightness(int value, const std::vector<LightZone>& zones,
                                               std::optional<int> profile) = 0;
    [[nodiscard]] virtual Status setEffect(const LightEffect& effect,
                                           const std::vector<LightZone>& zones,
                                           std::optional<int> profile) = 0;
    // Only some devices dim or change their lighting after a time without use.
    [[nodiscard]] virtual Status setLightIdle(int /*seconds*/,
                                              std::optional<LightEffect::Kind> /*effect*/,
                                              std::optional<int> /*profile*/) {
        return fail(PeripheralError::notSupported);
    }
};

}  // namespace cobaltine
