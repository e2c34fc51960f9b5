#pragma once
// KeyboardRowsModel: the analog-key rows of a whole keyboard: actuation point, rapid trigger,
// continuous rapid trigger and snap tap, each only when the keyboard reports it, each with the
// lock of its setting. Changes become store actions on every key (no key list).
#include <optional>
#include <string>
#include <utility>

#include "app/cards/RapidTriggerRowsModel.h"
#include "app/cards/SettingLocks.h"
#include "app/inputs/Localizer.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/AnalogKeysState.h"
#include "peripherals/device/DeviceState.h"
#include "peripherals/device/Stored.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {

struct KeyboardRowsModel {
    struct Actuation {
        int tenths = 0;
        ClosedRange range;
        std::optional<Lock> lock;
        friend bool operator==(const Actuation&, const Actuation&) = default;
    };
    struct Rapid {
        RapidTriggerRowsModel rows;
        std::optional<Lock> lock;
    };
    struct Continuous {
        bool isOn = false;
        std::optional<Lock> lock;
        friend bool operator==(const Continuous&, const Continuous&) = default;
    };
    struct Snap {
        bool isOn = false;
        bool isEnabled = false;  // only with a pair of keys
        // The names of the two keys, when both have one; the label is then "… (a ↔ b)".
        std::optional<std::pair<std::string, std::string>> names;
        std::optional<Lock> lock;
        friend bool operator==(const Snap&, const Snap&) = default;
    };

    // `state` is the shown device's state (its input layout names the snap-tap keys, by their
    // caps in `localizer`'s language); `locks` are the selected device's.
    [[nodiscard]] static KeyboardRowsModel make(const AnalogKeysState& keyboard,
                                                const DeviceState& state, const SettingLocks& locks,
                                                const Localizer& localizer);

    [[nodiscard]] bool isEmpty() const { return !actuation && !rapid && !continuous && !snap; }

    [[nodiscard]] static StoreAction setActuation(int tenths);
    [[nodiscard]] static StoreAction setRapidTrigger(const RapidTrigger& trigger);
    [[nodiscard]] static StoreAction setContinuous(bool isOn);
    // None when the new value is not a valid snap tap (no pair while switching on).
    [[nodiscard]] std::optional<StoreAction> setSnapTap(bool isOn) const;

    std::optional<Actuation> actuation;
    std::optional<Rapid> rapid;
    std::optional<Continuous> continuous;
    std::optional<Snap> snap;
    std::optional<std::vector<int>> pair;  // the snap-tap pair as reported
};

// The row label of snap tap: the text of "keyboard.snapTap", with " (a ↔ b)" when both keys
// have a name.
[[nodiscard]] std::string snapTapLabel(
    const std::string& title, const std::optional<std::pair<std::string, std::string>>& names);

}  // namespace cobaltine
