/*
 * Builds the rows' data from a keyboard's reported state and turns a change in a row into a store
 * action. `make` fills one optional group per reported setting, so a missing group means a missing
 * row. The snap-tap pair is kept beside its row because `setSnapTap` needs it again to build a
 * whole new value; the other setters work from the new value alone.
 */
#include "app/cards/KeyboardRowsModel.h"

#include <vector>

#include "app/cards/SettingLocks.h"
#include "app/inputs/ActionTitles.h"

namespace cobaltine {

namespace {

// The name of a key that has a cap in the keyboard's arrangement: its printed legend, else the
// legend of the cap's action. A key without a cap has no name.
std::optional<std::string> snapKeyName(const DeviceState& state, int key,
                                       const Localizer& localizer) {
    if (!state.inputs || !state.inputs->arrangement()) return std::nullopt;
    const auto& arrangement = *state.inputs->arrangement();
    const auto cap = arrangement.caps.find(key);
    if (cap == arrangement.caps.end()) return std::nullopt;
    if (const auto legend = arrangement.legends.find(key); legend != arrangement.legends.end())
        return legend->second;
    return inputLegend(cap->second, *state.inputs, localizer);
}

// The names of the two snap-tap keys in the order of the pair, or none when there is no pair or a
// key has no name. With a name for just one key the count is 1, and the result is none rather than
// half a pair.
std::optional<std::pair<std::string, std::string>> pairNames(
    const DeviceState& state, const std::optional<std::vector<int>>& pair,
    const Localizer& localizer) {
    if (!pair) return std::nullopt;
    std::vector<std::string> names;
    for (int key : *pair)
        if (auto name = snapKeyName(state, key, localizer)) names.push_back(std::move(*name));
    if (names.size() != 2) return std::nullopt;
    return std::pair{names[0], names[1]};
}

}  // namespace

KeyboardRowsModel KeyboardRowsModel::make(const AnalogKeysState& keyboard, const DeviceState& state,
                                          const SettingLocks& locks, const Localizer& localizer) {
    KeyboardRowsModel model;
    if (keyboard.travel.actuation)
        model.actuation = Actuation{*keyboard.travel.actuation, keyboard.actuation,
                                    lockOf(locks, Stored::actuation)};
    if (keyboard.travel.rapidTrigger)
        model.rapid = Rapid{{*keyboard.travel.rapidTrigger, keyboard.sensitivity},
                            lockOf(locks, Stored::rapidTrigger)};
    if (keyboard.isContinuous)
        model.continuous =
            Continuous{*keyboard.isContinuous, lockOf(locks, Stored::continuousRapidTrigger)};
    if (keyboard.snapTap) {
        const auto& pair = keyboard.snapTap->pair();
        // `isEnabled` follows the pair, not the names: a pair whose keys have no caps still
        // enables the row, under the plain title.
        model.snap = Snap{keyboard.snapTap->isOn(), pair.has_value(),
                          pairNames(state, pair, localizer), lockOf(locks, Stored::snapTap)};
        model.pair = pair;
    }
    return model;
}

StoreAction KeyboardRowsModel::setActuation(int tenths) {
    return StoreAction::SetActuation{tenths, std::nullopt};
}

StoreAction KeyboardRowsModel::setRapidTrigger(const RapidTrigger& trigger) {
    return StoreAction::SetRapidTrigger{trigger, std::nullopt};
}

StoreAction KeyboardRowsModel::setContinuous(bool isOn) {
    return StoreAction::SetContinuousRapidTrigger{isOn};
}

std::optional<StoreAction> KeyboardRowsModel::setSnapTap(bool isOn) const {
    // Uses the pair as last reported, so flipping the switch leaves the keys as they were.
    auto value = SnapTap::make(isOn, pair);
    if (!value) return std::nullopt;
    return StoreAction::SetSnapTap{*value};
}

std::string snapTapLabel(const std::string& title,
                         const std::optional<std::pair<std::string, std::string>>& names) {
    if (!names) return title;
    return title + " (" + names->first + " \u2194 " + names->second + ")";
}

}  // namespace cobaltine
