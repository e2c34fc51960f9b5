#include "app/cards/Steps.h"

#include <cstdint>

namespace cobaltine {

std::optional<int> dpiStep(const DPIRange& range, int dpi, StepDirection direction) {
    const bool up = direction == StepDirection::up;
    if (up ? dpi >= range.maximum() : dpi <= range.minimum()) return std::nullopt;
    // Walk by the step of the segment reached until the snapped value moves past `dpi`; one
    // round is enough unless snapping fell back onto `dpi` at a segment boundary.
    std::int64_t x = dpi;
    int at = dpi;
    while (true) {
        const int step = range.step(at);
        x = up ? x + step : x - step;
        const int snapped = range.nearest(static_cast<double>(x));
        if (up ? snapped > dpi : snapped < dpi) return snapped;
        if (up ? x >= range.maximum() : x <= range.minimum()) return std::nullopt;
        at = static_cast<int>(x);
    }
}

std::optional<int> adjustableStep(const Adjustable& choice, StepDirection direction) {
    const auto* stepped = std::get_if<Adjustable::Range>(&choice.allowed);
    if (stepped == nullptr || stepped->range.isEmpty()) return std::nullopt;
    const std::int64_t lower = stepped->range.lower;
    const std::int64_t upper = stepped->range.upper;
    const std::int64_t step = stepped->step;
    const std::int64_t value = choice.value;
    // The grid points are lower + k·step up to upper.
    const std::int64_t last = lower + (upper - lower) / step * step;
    std::int64_t next = 0;
    if (direction == StepDirection::up) {
        if (value < lower) return static_cast<int>(lower);
        next = lower + ((value - lower) / step + 1) * step;
        if (next > last) return std::nullopt;
    } else {
        if (value > last) return static_cast<int>(last);
        if (value <= lower) return std::nullopt;
        // The largest grid point strictly below value.
        next = lower + ((value - lower - 1) / step) * step;
    }
    return static_cast<int>(next);
}

}  // namespace cobaltine
