#pragma once
// tableRange: the DPI range the driver offers for a known model when the device declares none:
// up to the largest of the model's maximum, the DPI read and every stage's DPI, capped at the
// protocol's ceiling. None without a model.
#include <optional>

#include "peripherals/device/DPIRange.h"
#include "peripherals/device/PointerSettings.h"
#include "razer_protocol/KnownModel.h"

namespace cobaltine::razer {

[[nodiscard]] std::optional<DPIRange> tableRange(const PointerSettings& settings,
                                                 const std::optional<KnownModel>& model);

}  // namespace cobaltine::razer
