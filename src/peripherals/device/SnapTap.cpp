/*
 * Checks a snap tap setting before it is built, so an invalid pair yields none, and compares its
 * pair with other keys.
 */
#include "peripherals/device/SnapTap.h"

#include <set>

namespace cobaltine {

std::optional<SnapTap> SnapTap::make(bool isOn, std::optional<std::vector<int>> pair) {
    if (!pair) {
        if (isOn) return std::nullopt;
        return SnapTap(false, std::nullopt);
    }
    const auto& keys = *pair;
    if (keys.size() != 2 || keys[0] == keys[1] || keys[0] == 0 || keys[1] == 0) return std::nullopt;
    return SnapTap(isOn, std::move(pair));
}

bool SnapTap::joins(const std::vector<int>& keys) const {
    if (!isOn_ || !pair_) return false;
    // Sets drop order and repeats: pair {4, 7} matches {7, 4, 7} but not {4}.
    return std::set<int>(pair_->begin(), pair_->end()) == std::set<int>(keys.begin(), keys.end());
}

}  // namespace cobaltine
