#pragma once
// ChangeNotice: what a device announced of its own accord: the capability groups whose values
// changed and whether the battery reading changed.
#include <set>

#include "peripherals/device/Capability.h"

namespace cobaltine {

struct ChangeNotice {
    std::set<Capability> capabilities;
    bool battery = false;

    [[nodiscard]] bool isEmpty() const { return capabilities.empty() && !battery; }
    [[nodiscard]] ChangeNotice merging(const ChangeNotice& other) const {
        ChangeNotice merged = *this;
        merged.capabilities.insert(other.capabilities.begin(), other.capabilities.end());
        merged.battery = battery || other.battery;
        return merged;
    }

    friend bool operator==(const ChangeNotice&, const ChangeNotice&) = default;
};

}  // namespace cobaltine
