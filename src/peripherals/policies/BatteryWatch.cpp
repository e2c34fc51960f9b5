/*
 * Compares battery readings with a threshold and keeps in warned_ who was already reported, so
 * repeated calls return an id once per episode.
 */
#include "peripherals/policies/BatteryWatch.h"

#include <cstdint>

namespace cobaltine {

std::vector<std::string> BatteryWatch::newlyLow(
    const std::map<std::string, BatteryStatus>& batteries, int threshold) {
    std::vector<std::string> low;  // the map's order is text order
    for (const auto& [id, battery] : batteries) {
        if (battery.isCharging == true) {
            warned_.erase(id);
        } else if (battery.percent < threshold) {
            // insert tells whether the id is new, so one already warned of is not listed again.
            if (warned_.insert(id).second) low.push_back(id);
        } else if (std::int64_t{battery.percent} >= std::int64_t{threshold} + margin) {
            // With threshold 20, a reading of 25 ends the episode, while 20 to 24 change nothing.
            warned_.erase(id);
        }
    }
    return low;
}

}  // namespace cobaltine
