#include "app/cards/DPISliderModel.h"

#include <cmath>

namespace cobaltine {

void DPISliderModel::update(int value, const DPIRange& range) {
    value_ = value;
    range_ = range;
}

std::optional<int> DPISliderModel::move(int position) {
    const double dpi = static_cast<double>(position) / positionsPerDPI;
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
    if (draft_) return static_cast<int>(std::lround(*draft_ * positionsPerDPI));
    return value_ * positionsPerDPI;
}

}  // namespace cobaltine
