/*
 * Checks and snaps DPI values against a minimum and rising segments. A range is built through
 * make, which rejects input that the arithmetic could not handle, such as a zero step. contains,
 * step and nearest all find their segment through span, so they agree on boundaries.
 */
#include "peripherals/device/DPIRange.h"

#include <cmath>
#include <cstdint>

namespace cobaltine {

std::optional<DPIRange> DPIRange::make(int minimum, std::vector<Segment> segments) {
    if (minimum <= 0 || segments.empty()) return std::nullopt;
    int previous = minimum;
    for (const Segment& segment : segments) {
        if (segment.step <= 0 || segment.maximum <= previous) return std::nullopt;
        previous = segment.maximum;
    }
    return DPIRange(minimum, std::move(segments));
}

// Values outside the range get the first or the last segment.
DPIRange::Span DPIRange::span(int v) const {
    int start = minimum_;
    for (std::size_t i = 0; i + 1 < segments_.size(); ++i)
        if (segments_[i].maximum < v) start = segments_[i].maximum;
    for (const Segment& segment : segments_)
        if (segment.maximum > start) return {start, segment.maximum, segment.step};
    return {start, maximum(), 1};
}

bool DPIRange::contains(int dpi) const {
    if (dpi < minimum_ || dpi > maximum()) return false;
    const Span s = span(dpi);
    return (std::int64_t{dpi} - s.start) % s.step == 0 || dpi == s.end;
}

int DPIRange::step(int dpi) const {
    return span(dpi).step;
}

int DPIRange::nearest(double x) const {
    const double lower = minimum_;
    const double upper = maximum();
    // NaN has no place on the slider: it counts as the minimum.
    const double clamped = std::isnan(x) ? lower : (x < lower ? lower : (x > upper ? upper : x));
    // Rounding up puts 1000.4 past a boundary at 1000 into the upper segment. With a step of 100
    // there, 1040 lies between 1000 and 1100 and gives 1000, while 1050 gives 1100.
    const Span s = span(static_cast<int>(std::ceil(clamped)));
    const double below = s.start + s.step * std::floor((clamped - s.start) / s.step);
    const double above = std::min(below + s.step, static_cast<double>(s.end));
    return static_cast<int>(clamped - below < above - clamped ? below : above);
}

}  // namespace cobaltine
