/*
 * Keeps the committed value apart from the draft of a drag and converts between DPI and slider
 * positions. The draft exists from the first held movement until the release, and while it exists
 * it decides what shown and position return. Returning a value to commit leaves value_ as it is;
 * only update changes it.
 */
#include "app/cards/DPISliderModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cobaltine {

// scaleFor reads range_, so range_ must stay declared before positionsPerDPI_.
DPISliderModel::DPISliderModel(int value, DPIRange range)
    : value_(value), range_(std::move(range)), positionsPerDPI_(scaleFor(range_)) {}

int DPISliderModel::scaleFor(const DPIRange& range) {
    return range.maximum() <= std::numeric_limits<int>::max() / 10 ? 10 : 1;
}

int DPISliderModel::singleStep() const {
    const std::int64_t step = std::int64_t{range_.step(value_)} * positionsPerDPI_;
    return static_cast<int>(std::min<std::int64_t>(step, std::numeric_limits<int>::max()));
}

void DPISliderModel::update(int value, const DPIRange& range) {
    value_ = value;
    range_ = range;
    positionsPerDPI_ = scaleFor(range_);
}

std::optional<int> DPISliderModel::move(int position) {
    // With 10 positions per DPI, position 8004 means 800.4 DPI: a held movement stores that
    // unrounded, a free one returns the nearest grid value.
    const double dpi = static_cast<double>(position) / positionsPerDPI_;
    if (isHeld_) {
        draft_ = dpi;
        return std::nullopt;
    }
    return range_.nearest(dpi);
}

std::optional<int> DPISliderModel::release() {
    isHeld_ = false;
    if (!draft_) return std::nullopt;
    const int snapped = range_.nearest(*draft_);
    draft_.reset();
    return snapped;
}

int DPISliderModel::shown() const {
    return draft_ ? range_.nearest(*draft_) : value_;
}

int DPISliderModel::position() const {
    if (draft_) return static_cast<int>(std::lround(*draft_ * positionsPerDPI_));
    // A value the device reports outside its own range stands at the nearest end.
    return std::clamp(value_, range_.minimum(), range_.maximum()) * positionsPerDPI_;
}

}  // namespace cobaltine
