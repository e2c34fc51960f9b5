/*
 * Filters unsolicited reports down to events of features whose index has been learnt. learn fills
 * the index map and notice looks a report's index up in it; both consult the same events table.
 */
#include "logitech_device/protocol/Noticed.h"

#include "logitech_device/protocol/HIDPP.h"

namespace cobaltine::logitech::HIDPP {

const std::map<Feature, std::set<std::uint8_t>>& Noticed::events() {
    static const std::map<Feature, std::set<std::uint8_t>> table{
        {Feature::batteryStatus, {0}},
        {Feature::batteryVoltage, {0}},
        {Feature::unifiedBattery, {0}},
        {Feature::onboardProfiles, {0, 1}},
    };
    return table;
}

void Noticed::learn(Feature feature, std::uint8_t index) {
    if (index == 0 || !events().contains(feature)) return;
    std::lock_guard guard(lock_);
    // Assignment, not insertion, so learning an index again replaces its feature.
    features_[index] = feature;
}

std::optional<Noticed::Notice> Noticed::notice(ByteView report) const {
    const auto found = event(report);
    if (!found) return std::nullopt;
    std::optional<Feature> feature;
    {
        std::lock_guard guard(lock_);
        if (auto at = features_.find(found->feature); at != features_.end()) feature = at->second;
    }
    // at finds its key because learn stores only features from this table.
    if (!feature || !events().at(*feature).contains(found->number)) return std::nullopt;
    return Notice{found->device, *feature, found->number};
}

}  // namespace cobaltine::logitech::HIDPP
