#pragma once
// SoftwareKeysDevice: a keyboard whose keys are remapped in software, drawn from this arrangement.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/input/KeyboardArrangement.h"

namespace cobaltine {

class SoftwareKeysDevice {
  public:
    virtual ~SoftwareKeysDevice() = default;

    [[nodiscard]] virtual Result<std::optional<KeyboardArrangement>> softwareKeys() = 0;
};

}  // namespace cobaltine
