/*
 * Turns device state into plain row models. Each make function walks the state's settings in
 * order, builds a row's text key from a prefix and the setting's name, and looks up its lock under
 * the matching Stored key. The wheel and sensor cards map settings to rows one to one. The switch
 * card also decides its title, and the power card picks a drop-down or a value row for each
 * setting.
 */
#include "app/cards/SettingCardModels.h"

#include "app/cards/ValueLabels.h"
#include "peripherals/EnumNames.h"

namespace cobaltine {
namespace {

template <class Setting>
std::string keyOf(std::string_view prefix, Setting setting) {
    return std::string(prefix) + std::string(toText(setting));
}

}  // namespace

WheelCardModel WheelCardModel::make(const WheelState& wheel, const SettingLocks& locks) {
    WheelCardModel card{.title = "wheel.title", .rows = {}};
    for (const auto& [setting, isOn] : wheel.toggles)  // map order is declaration order
        card.rows.push_back(
            {setting, keyOf("wheel.", setting), isOn, true, lockOf(locks, Stored::wheel(setting))});
    return card;
}

SensorCardModel SensorCardModel::make(const SensorState& sensor, const SettingLocks& locks) {
    SensorCardModel card{.title = "nav.sensor", .rows = {}};
    for (const auto& [setting, choice] : sensor.settings)
        card.rows.push_back(
            {setting, keyOf("sensor.", setting), choice, lockOf(locks, Stored::sensor(setting))});
    return card;
}

SwitchCardModel SwitchCardModel::make(const std::optional<SwitchState>& switches,
                                      const std::optional<RateState>& rate, bool isTitled,
                                      const SettingLocks& locks) {
    const bool hasOtherThanWinLock =
        switches &&
        std::any_of(switches->settings.begin(), switches->settings.end(),
                    [](const auto& entry) { return entry.first != SwitchSetting::winLock; });
    // With a polling rate, or with winLock as the only switch, the title is nav.response; debounce
    // and winLock without a rate give nav.switches.
    const std::string title = !rate && hasOtherThanWinLock ? "nav.switches" : "nav.response";
    // Without a rate, a card whose one row is debounce stays untitled even when isTitled is set.
    const bool isAlone = !rate && switches && switches->settings.size() == 1 &&
                         switches->settings.contains(SwitchSetting::debounce);

    SwitchCardModel card;
    if (isTitled && !isAlone) card.title = title;
    if (rate) card.polling = Polling{rate->polling, rate->isEditable, lockOf(locks, Stored::rate)};
    if (switches)
        for (const auto& [setting, choice] : switches->settings)
            card.rows.push_back({setting, keyOf("switch.", setting), choice,
                                 lockOf(locks, Stored::switches(setting))});
    return card;
}

PowerCardModel PowerCardModel::make(const PowerState& power, const SettingLocks& locks) {
    PowerCardModel card{.title = "nav.power", .switches = {}, .settings = {}};
    for (const auto& [power_, isOn] : power.switches)
        card.switches.push_back({power_, keyOf("power.switch.", power_), isOn,
                                 power.editableSwitches.contains(power_),
                                 lockOf(locks, Stored::powerSwitch(power_))});
    for (const PowerRow& row : power.rows()) {
        const std::string label = keyOf("power.", row.setting);
        const auto* options = std::get_if<Adjustable::Options>(&row.choice.allowed);
        // A setting that is off gets the drop-down even when canBeOff is false; it then shows
        // "never" and is disabled. A setting whose allowed values are not a list takes the value
        // row below.
        if ((row.canBeOff || row.isOff) && options != nullptr) {
            Dropdown dropdown{
                .setting = row.setting,
                .label = label,
                .options = {{PowerChoice{}, CardText::key("lighting.idle.never")}},
                .selection = row.isOff ? PowerChoice{} : PowerChoice{row.choice.value},
                .isEnabled = row.canBeOff,
                .lock = lockOf(locks, Stored::power(row.setting)),
            };
            // The lock on the setting itself comes first; the powerActive lock counts only when
            // there is none.
            if (!dropdown.lock) dropdown.lock = lockOf(locks, Stored::powerActive(row.setting));
            // These follow the "never" entry, so values 60 and 300 give never, 60, 300.
            for (int v : options->values)
                dropdown.options.emplace_back(PowerChoice{v}, adjustableLabel(v, row.choice));
            card.settings.emplace_back(std::move(dropdown));
        } else {
            card.settings.emplace_back(ValueRowModel<PowerSetting>{
                row.setting, label, row.choice, lockOf(locks, Stored::power(row.setting))});
        }
    }
    return card;
}

}  // namespace cobaltine
