#pragma once
// BatteryWatch: which devices to warn of a low battery: once per episode, where an episode ends
// when the device charges or rises `margin` points above the threshold, so a level that wavers
// around the threshold does not warn again and again.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "peripherals/device/BatteryStatus.h"

namespace cobaltine {

class BatteryWatch {
  public:
    static constexpr int margin = 5;  // percentage points

    // The devices (by id) that fell below the threshold since their last warning, sorted.
    // Devices without a reading keep their state.
    [[nodiscard]] std::vector<std::string> newlyLow(
        const std::map<std::string, BatteryStatus>& batteries, int threshold);

  private:
    std::set<std::string> warned_;  // warned of in the current episode
};

}  // namespace cobaltine
