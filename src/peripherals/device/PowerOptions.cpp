/*
 * Holds a fixed table of time choices and merges a device's current value into a copy, leaving the
 * shared table untouched.
 */
#include "peripherals/device/PowerOptions.h"

#include <algorithm>

namespace cobaltine {

const std::map<PowerSetting, std::vector<int>>& PowerOptions::common() {
    static const std::map<PowerSetting, std::vector<int>> table{
        {PowerSetting::idle, {30, 60, 120, 300, 600, 900, 1800}},
        {PowerSetting::powerOff, {300, 600, 900, 1800, 3600, 7200}},
    };
    return table;
}

std::optional<std::vector<int>> PowerOptions::options(PowerSetting setting, int current) {
    const auto it = common().find(setting);
    if (it == common().end()) return std::nullopt;
    std::vector<int> values = it->second;
    values.push_back(current);
    // unique drops only neighbouring duplicates, so sorting comes first: idle with 300 stays at
    // seven entries, with 45 it grows to eight.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

}  // namespace cobaltine
