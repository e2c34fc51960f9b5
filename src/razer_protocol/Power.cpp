/*
 * Holds the fixed choices for each power setting in one table, built on the first call and
 * returned by reference.
 */
#include "razer_protocol/Power.h"

namespace cobaltine::razer::Power {

const std::map<PowerSetting, std::vector<int>>& options() {
    static const std::map<PowerSetting, std::vector<int>> table{
        {PowerSetting::idle, {60, 120, 180, 300, 600, 900}},
        {PowerSetting::lowBattery, {5, 10, 15, 20, 25, 30}},
    };
    return table;
}

}  // namespace cobaltine::razer::Power
