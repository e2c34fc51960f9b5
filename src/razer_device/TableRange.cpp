/*
 * Raises a known model's DPI limit to cover values the device already holds, so its current
 * settings stay within the range unless they exceed the ceiling.
 */
#include "razer_device/TableRange.h"

#include <algorithm>

#include "razer_protocol/DPI.h"

namespace cobaltine::razer {

std::optional<DPIRange> tableRange(const PointerSettings& settings,
                                   const std::optional<KnownModel>& model) {
    if (!model) return std::nullopt;
    int largest = std::max(model->maximumDPI, settings.dpi.value_or(0));
    if (settings.stages)
        for (const auto& stage : settings.stages->stages)
            largest = std::max(largest, stage.dpi);
    return DPI::range(std::min(largest, DPI::ceiling));
}

}  // namespace cobaltine::razer
