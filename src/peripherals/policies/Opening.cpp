/*
 * Counts lasting failures per device candidate in one hash map and reports the candidates whose
 * count has reached `attempts`. A lasting failure adds one, while an opening that succeeds erases
 * the entry. A candidate that drops out of the list loses its count too, so it starts again from
 * zero when it returns.
 */
#include "peripherals/policies/Opening.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace cobaltine {

bool Opening::isLasting(const AnyError& error) {
    if (const auto* e = std::get_if<PeripheralError>(&error)) return cobaltine::isLasting(*e);
    return std::get<SystemError>(error).isLasting;
}

void Opening::failed(const DeviceCandidate& candidate, bool isLasting) {
    if (!isLasting) return;
    // A candidate without an entry starts at 0 here, so its third lasting failure makes the count
    // 3 and gives it up.
    int& count = lasting_[candidate];
    // Stops at the largest int, since signed overflow is undefined and a negative count would no
    // longer read as given up.
    if (count < std::numeric_limits<int>::max()) ++count;
}

void Opening::opened(const DeviceCandidate& candidate) {
    lasting_.erase(candidate);
}

void Opening::keep(const std::vector<DeviceCandidate>& candidates) {
    std::erase_if(lasting_, [&](const auto& entry) {
        return std::find(candidates.begin(), candidates.end(), entry.first) == candidates.end();
    });
}

void Opening::reset() {
    lasting_.clear();
}

bool Opening::isGivenUp(const DeviceCandidate& candidate) const {
    const auto it = lasting_.find(candidate);
    return it != lasting_.end() && it->second >= attempts;
}

std::vector<DeviceCandidate> Opening::givenUp() const {
    std::vector<DeviceCandidate> result;
    for (const auto& [candidate, count] : lasting_)
        if (count >= attempts) result.push_back(candidate);
    // By id; the other fields only make the order of equal ids independent of the hash table.
    const auto order = [](const DeviceCandidate& c) {
        return std::tie(c.id, c.source, c.location, c.slot, c.vendorID, c.productID, c.name,
                        c.manufacturer, c.serialNumber);
    };
    std::sort(
        result.begin(), result.end(),
        [&](const DeviceCandidate& a, const DeviceCandidate& b) { return order(a) < order(b); });
    return result;
}

}  // namespace cobaltine
