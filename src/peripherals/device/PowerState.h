#pragma once
// PowerState: a device's power settings, with the rule that keeps its times consistent (idle
// shorter than power-off) and the writes that reach a chosen value.
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/PowerChange.h"
#include "peripherals/device/PowerRow.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerSwitch.h"

namespace cobaltine {

struct PowerState {
    PowerState() = default;
    explicit PowerState(std::map<PowerSetting, Adjustable> settings)
        : settings(std::move(settings)) {}

    // idle and powerOff in seconds, lowBattery as the device expresses it.
    std::map<PowerSetting, Adjustable> settings;
    std::map<PowerSwitch, bool> switches;
    std::set<PowerSwitch> editableSwitches;
    // For settings that can be switched off as a whole: whether the setting is on now.
    std::map<PowerSetting, bool> active;
    // Settings that can be switched on and off (written through powerActive).
    std::set<PowerSetting> switchable;

    [[nodiscard]] bool isEmpty() const { return settings.empty() && switches.empty(); }
    // Whether writing `value` to `setting` keeps the idle time below the power-off time.
    [[nodiscard]] bool allows(PowerSetting setting, int value) const;
    // A copy whose bounded option lists hold only the options `allows` accepts (and the
    // current value).
    [[nodiscard]] PowerState offered() const;
    // One row per setting present, in the order idle, powerOff, lowBattery.
    [[nodiscard]] std::vector<PowerRow> rows() const;
    // The writes that bring `setting` to `value`; none switches the setting off.
    [[nodiscard]] std::vector<PowerChange> changes(PowerSetting setting,
                                                   std::optional<int> value) const;

    friend bool operator==(const PowerState&, const PowerState&) = default;
};

}  // namespace cobaltine
