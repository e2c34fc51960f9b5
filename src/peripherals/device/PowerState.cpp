/*
 * Applies the rules that tie power settings together and turns them into choices, rows and writes.
 * The idle and power-off times limit each other: allows checks a new value for one against the
 * current value of the other, and offered uses the same check to thin out the option lists.
 * changes plans the writes but does not call allows, so its result says nothing about whether a
 * value is acceptable.
 */
#include "peripherals/device/PowerState.h"

namespace cobaltine {
namespace {

bool isSwitchedOff(const PowerState& state, PowerSetting setting) {
    const auto it = state.active.find(setting);
    // A setting without an entry in active counts as on.
    return it != state.active.end() && !it->second;
}

// The current value a setting contributes to the idle/power-off pair: nothing when absent or
// switched off.
std::optional<int> contribution(const PowerState& state, PowerSetting setting) {
    const auto it = state.settings.find(setting);
    if (it == state.settings.end() || isSwitchedOff(state, setting)) return std::nullopt;
    return it->second.value;
}

}  // namespace

bool PowerState::allows(PowerSetting setting, int value) const {
    const auto it = settings.find(setting);
    if (it == settings.end() || !it->second.accepts(value)) return false;

    std::optional<int> idle = contribution(*this, PowerSetting::idle);
    std::optional<int> off = contribution(*this, PowerSetting::powerOff);
    // The written setting contributes the new value; its own `active` flag is not consulted.
    if (setting == PowerSetting::idle) idle = value;
    if (setting == PowerSetting::powerOff) off = value;

    if (!idle || !off) return true;
    // Idle must come strictly before power-off, but a time below 1 lifts the limit: with idle at
    // 600, a power-off of 600 is refused, while 0 passes this check.
    return *idle < 1 || *off < 1 || *idle < *off;
}

PowerState PowerState::offered() const {
    PowerState result = *this;
    for (auto& [setting, adjustable] : result.settings) {
        auto* options = std::get_if<Adjustable::Options>(&adjustable.allowed);
        if (!adjustable.isBounded || !options) continue;
        std::vector<int> kept;
        // The current value stays even if the pair rule refuses it, so the list still contains
        // what is set. With idle at 300, a power-off option of 300 goes unless it is current.
        for (int option : options->values)
            if (option == adjustable.value || allows(setting, option)) kept.push_back(option);
        options->values = std::move(kept);
    }
    return result;
}

std::vector<PowerRow> PowerState::rows() const {
    std::vector<PowerRow> result;
    for (PowerSetting setting : allCases<PowerSetting>()) {
        const auto it = settings.find(setting);
        if (it == settings.end()) continue;
        result.push_back(PowerRow{setting, it->second, isSwitchedOff(*this, setting),
                                  switchable.contains(setting)});
    }
    return result;
}

std::vector<PowerChange> PowerState::changes(PowerSetting setting, std::optional<int> value) const {
    const auto activeIt = active.find(setting);
    const bool canSwitch = switchable.contains(setting);
    if (!value) {
        if (activeIt != active.end() && activeIt->second && canSwitch)
            return {PowerChange::activate(false)};
        return {};
    }
    std::vector<PowerChange> result;
    // Switching on comes before the value: for a switchable setting that is off at 300, asking for
    // 600 gives two writes, asking for 300 only the first.
    if (activeIt != active.end() && !activeIt->second && canSwitch)
        result.push_back(PowerChange::activate(true));
    const auto it = settings.find(setting);
    if (it == settings.end() || it->second.value != *value)
        result.push_back(PowerChange::value(*value));
    return result;
}

}  // namespace cobaltine
