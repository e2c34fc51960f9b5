/*
 * Turns the link's battery reading into a battery status; a missing level gives a successful empty
 * result, not an error.
 */
#include "peripherals/contract/BluetoothBatteryDevice.h"

#include <algorithm>

namespace cobaltine {

Result<std::optional<BatteryStatus>> BluetoothBatteryDevice::battery() {
    const auto percent = link_.percent();
    if (!percent) return std::optional<BatteryStatus>{};
    return BatteryStatus{std::clamp(*percent, 0, 100), std::nullopt};
}

}  // namespace cobaltine
