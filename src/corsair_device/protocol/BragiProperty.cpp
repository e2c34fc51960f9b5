/*
 * Maps a wire id back to its Property and keeps the read list of each target. The lookup and the
 * peripheral's list come from the case table, while the receiver's four properties are written
 * out.
 */
#include "corsair_device/protocol/BragiProperty.h"

#include <algorithm>

namespace cobaltine::corsair::Bragi {

std::optional<Property> propertyFromRaw(std::uint16_t id) {
    for (const Property property : allCases<Property>())
        if (rawValue(property) == id) return property;
    return std::nullopt;
}

const std::vector<Property>& readable(Target target) {
    static const std::vector<Property> receiverReads{
        Property::pollingRate, Property::maximumPollingRate, Property::links, Property::mode};
    // Built once, on first use. A property added to the table joins this list unless it is
    // excluded here; mode stays in both lists.
    static const std::vector<Property> peripheralReads = [] {
        std::vector<Property> properties;
        for (const Property property : allCases<Property>())
            if (property != Property::pollingRate && property != Property::maximumPollingRate &&
                property != Property::links)
                properties.push_back(property);
        return properties;
    }();
    return target == Target::receiver ? receiverReads : peripheralReads;
}

}  // namespace cobaltine::corsair::Bragi
