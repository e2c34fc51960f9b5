#pragma once
// BatteryStatus: one battery reading.
#include <optional>

namespace cobaltine {

struct BatteryStatus {
    int percent = 0;
    std::optional<bool> isCharging;  // none when the device does not say

    friend bool operator==(const BatteryStatus&, const BatteryStatus&) = default;
};

}  // namespace cobaltine
