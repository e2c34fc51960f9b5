#pragma once
// The rows of the wheel, sensor, switch and power cards: which settings get a row, in their
// declaration order, with each row's text key, value and lock. The widgets turn these into kit
// rows; every change becomes the store action named by the row.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/cards/CardText.h"
#include "app/cards/SettingLocks.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/PowerState.h"
#include "peripherals/device/RateState.h"
#include "peripherals/device/SensorState.h"
#include "peripherals/device/SwitchState.h"
#include "peripherals/device/WheelState.h"

namespace cobaltine {

// A switch row: a toggle.
template <class Setting>
struct ToggleRowModel {
    Setting setting;
    std::string label;
    bool isOn = false;
    bool isEnabled = true;
    std::optional<Lock> lock;
    friend bool operator==(const ToggleRowModel&, const ToggleRowModel&) = default;
};

// A row editing one `Adjustable` value.
template <class Setting>
struct ValueRowModel {
    Setting setting;
    std::string label;
    Adjustable choice;
    std::optional<Lock> lock;
    friend bool operator==(const ValueRowModel&, const ValueRowModel&) = default;
};

struct WheelCardModel {
    [[nodiscard]] static WheelCardModel make(const WheelState& wheel, const SettingLocks& locks);
    std::string title;
    std::vector<ToggleRowModel<WheelSetting>> rows;
};

struct SensorCardModel {
    [[nodiscard]] static SensorCardModel make(const SensorState& sensor, const SettingLocks& locks);
    std::string title;
    std::vector<ValueRowModel<SensorSetting>> rows;
};

struct SwitchCardModel {
    struct Polling {
        PollingRate polling;
        bool isEnabled;
        std::optional<Lock> lock;
        friend bool operator==(const Polling&, const Polling&) = default;
    };
    [[nodiscard]] static SwitchCardModel make(const std::optional<SwitchState>& switches,
                                              const std::optional<RateState>& rate, bool isTitled,
                                              const SettingLocks& locks);
    std::optional<std::string> title;  // none: the card shows no title
    std::optional<Polling> polling;
    std::vector<ValueRowModel<SwitchSetting>> rows;
};

// A choice of the power drop-down: on after a value, or never (switched off).
struct PowerChoice {
    std::optional<int> after;  // none is "never"
    friend bool operator==(const PowerChoice&, const PowerChoice&) = default;
};

struct PowerCardModel {
    // A setting that can be switched off and offers a list: a drop-down with "never" first.
    struct Dropdown {
        PowerSetting setting;
        std::string label;
        std::vector<std::pair<PowerChoice, CardText>> options;
        PowerChoice selection;
        bool isEnabled;
        std::optional<Lock> lock;
        friend bool operator==(const Dropdown&, const Dropdown&) = default;
    };
    using SettingRow = std::variant<Dropdown, ValueRowModel<PowerSetting>>;

    [[nodiscard]] static PowerCardModel make(const PowerState& power, const SettingLocks& locks);
    std::string title;
    std::vector<ToggleRowModel<PowerSwitch>> switches;
    std::vector<SettingRow> settings;
};

}  // namespace cobaltine
