/*
 * Builds the adjustable value for a held DPI: the current DPI, or the range's minimum when none is
 * known, clamped into the range.
 */
#include "razer_device/HeldDPI.h"

#include <algorithm>

namespace cobaltine::razer {

std::optional<Adjustable> heldDPI(const PointerSettings& settings) {
    if (!settings.range) return std::nullopt;
    const DPIRange& range = *settings.range;
    const int value =
        std::clamp(settings.dpi.value_or(range.minimum()), range.minimum(), range.maximum());
    // An empty segment list or a step below 1 gives a step of 1.
    const int step = range.segments().empty() ? 1 : std::max(1, range.segments().front().step);
    return Adjustable(value, ClosedRange{range.minimum(), range.maximum()}, step,
                      Adjustable::Unit::level);
}

}  // namespace cobaltine::razer
