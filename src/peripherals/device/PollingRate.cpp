/*
 * Builds a rate that offers the current value even when the device's own list lacks it.
 */
#include "peripherals/device/PollingRate.h"

#include "peripherals/Collections.h"

#include <algorithm>

namespace cobaltine {

std::optional<PollingRate> PollingRate::make(std::vector<int> options, int hertz) {
    if (hertz < 1) return std::nullopt;
    std::vector<int> listed = sortedUnique(std::move(options));
    std::vector<int> offered = listed;
    offered.push_back(hertz);
    return PollingRate(sortedUnique(std::move(offered)), std::move(listed), hertz);
}

bool PollingRate::isListed() const {
    // The binary search relies on the ascending order make() gave listed_.
    return std::binary_search(listed_.begin(), listed_.end(), hertz);
}

}  // namespace cobaltine
