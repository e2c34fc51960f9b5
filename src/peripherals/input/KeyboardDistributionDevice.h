#pragma once
// KeyboardDistributionDevice: a keyboard that declares whether its layout is ISO.
#include <optional>

#include "peripherals/Result.h"

namespace cobaltine {

class KeyboardDistributionDevice {
  public:
    virtual ~KeyboardDistributionDevice() = default;

    // None when unknown.
    [[nodiscard]] virtual Result<std::optional<bool>> declaredISO() = 0;
};

}  // namespace cobaltine
