/*
 * Turns the editing model, the device's analog state and the translations into plain values for
 * the page, and turns edits into store actions. Nothing is cached: each call reads the referenced
 * model and device again, so both must outlive this object. Drawing starts from `unit()`, whose
 * result goes into `caps()` and `clusters()`; the slots they return are what `select()` takes. The
 * selection itself lives in the model, and `travelKeys()` narrows it to analog keys for the travel
 * reading, the commits and the snap-tap row.
 */
#include "app/inputs/KeysPageModel.h"

#include <algorithm>
#include <map>

#include "app/inputs/ActionTitles.h"

namespace cobaltine {

namespace {

// Slot to action, the first entry of a slot kept.
std::map<int, InputAction> actionsBySlot(const std::vector<InputEntry>& entries) {
    std::map<int, InputAction> actions;
    // `try_emplace` does nothing for a slot already present, whereas assigning through `[]` would
    // let a later duplicate win. Entries 4→A and 4→B give A, the same first match that
    // `SelectionCardModel::edited()` takes.
    for (const InputEntry& entry : entries)
        actions.try_emplace(entry.slot, entry.action);
    return actions;
}

std::optional<InputAction> actionOf(const std::map<int, InputAction>& actions, int slot) {
    const auto it = actions.find(slot);
    return it == actions.end() ? std::nullopt : std::optional(it->second);
}

bool listHolds(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The gap the 1.5-point padding leaves between neighbouring caps.
constexpr double capGap = 3;

}  // namespace

// Null both without a device and for a device that reports no analog keys, so callers need one
// test for the two. The pointer goes into the device's current state and must not be kept past the
// call that asked for it.
const AnalogKeysState* KeysPageModel::analog() const {
    if (!device_ || !device_->state.keys) return nullptr;
    return &*device_->state.keys;
}

// The keyboards without analog keys get the text for a single key because `select()` ignores the
// modifier there. On the others the choice depends on whether snap tap exists at all, not on
// whether it is switched on.
std::string KeysPageModel::hintKey() const {
    const AnalogKeysState* keys = analog();
    if (keys == nullptr) return "keys.selectOne";
    return keys->snapTap ? "keys.select" : "keys.selectTravel";
}

std::string KeysPageModel::explanationKey() const {
    return model_.layout().isSoftware() ? "keys.software" : "keys.explanation";
}

std::string KeysPageModel::name(const InputEntry& entry) const {
    return capLegend(entry.slot, entry.action, model_.layout(), localizer_);
}

std::string KeysPageModel::legend(int slot, const std::optional<InputAction>& action) const {
    return capLegend(slot, action, model_.layout(), localizer_);
}

std::string KeysPageModel::tooltip(const std::optional<InputAction>& action) const {
    if (!action) return {};
    return inputTitle(*action, model_.layout(), localizer_,
                      [this](int stage) { return model_.stageDPI(stage); });
}

bool KeysPageModel::isSelected(int slot) const {
    return listHolds(model_.selected(), slot);
}

// An arrangement with a zero or negative side counts as not drawable, which also keeps the
// division defined. One of 15 by 5 units gives 3.
std::optional<double> KeysPageModel::aspectRatio() const {
    const auto& arrangement = model_.layout().arrangement();
    if (!arrangement || arrangement->width() <= 0 || arrangement->height() <= 0)
        return std::nullopt;
    return arrangement->width() / arrangement->height();
}

// Only the width is checked, since the height plays no part: 900 points over 15 units give 60
// points a unit. The 0 returned without a usable width means there is nothing to scale by, and
// `caps()` does not test for it.
double KeysPageModel::unit(double width) const {
    const auto& arrangement = model_.layout().arrangement();
    if (!arrangement || arrangement->width() <= 0) return 0;
    return width / arrangement->width();
}

std::vector<KeysPageModel::Cap> KeysPageModel::caps(double unit) const {
    std::vector<Cap> caps;
    const auto& arrangement = model_.layout().arrangement();
    if (!arrangement) return caps;
    // Both lists are indexed once before the loop, so each key costs a lookup and not a scan of
    // all entries.
    const auto current = actionsBySlot(model_.shown());
    const auto factory = actionsBySlot(model_.factory());
    const auto& pending = model_.pending();
    std::vector<int> pair;
    // The pair stays empty unless snap tap is on and has one, so a pair remembered while the
    // switch is off marks no cap.
    if (const AnalogKeysState* keys = analog();
        keys != nullptr && keys->snapTap && keys->snapTap->isOn() && keys->snapTap->pair())
        pair = *keys->snapTap->pair();
    for (const auto& key : arrangement->keys) {
        const auto action = actionOf(current, key.slot);
        if (!action) continue;  // a key without an entry is left out of the drawing
        // Half the gap goes on each side of a cap. At 60 points a unit, a key at x 1 and one unit
        // wide spans 61.5 to 118.5, and its neighbour at x 2 starts at 121.5, which leaves the 3
        // points. A key must therefore be larger than the gap for its frame to have a positive
        // size.
        Cap cap{.slot = key.slot,
                .frame = {key.x * unit + capGap / 2, key.y * unit + capGap / 2,
                          key.width * unit - capGap, key.height * unit - capGap},
                .inset = key.lowerInset * unit,
                .top = unit - capGap,
                .legend = legend(key.slot, action),
                .tooltip = tooltip(action),
                .isSelected = isSelected(key.slot),
                .isPending = pending.contains(key.slot),
                .isSnapPair = listHolds(pair, key.slot)};
        const auto original = actionOf(factory, key.slot);
        // Selection hides the changed colour, so a remapped key shows as changed again only once
        // it is deselected. A slot without a factory entry has nothing to differ from and stays
        // plain. Pending is a separate flag and can go with any fill.
        cap.fill = cap.isSelected                     ? Fill::selected
                   : original && *original != *action ? Fill::changed
                                                      : Fill::plain;
        caps.push_back(std::move(cap));
    }
    return caps;
}

std::vector<KeysPageModel::Cluster> KeysPageModel::clusters(double unit) const {
    std::vector<Cluster> clusters;
    const auto& arrangement = model_.layout().arrangement();
    if (!arrangement) return clusters;
    const auto current = actionsBySlot(model_.shown());
    const auto& pending = model_.pending();
    for (const auto& control : arrangement->clusters) {
        Cluster cluster{.frame = {control.x * unit, control.y * unit, control.width * unit, unit},
                        .side = control.size * unit,
                        .ring = control.isDial ? 2.0 : 1.0,
                        .isDial = control.isDial};
        for (int slot : control.slots) {
            // Unlike in `caps()`, a slot without an entry is kept with empty texts, so positions
            // in `slots` still match the control's own order.
            const auto action = actionOf(current, slot);
            cluster.slots.push_back({.slot = slot,
                                     .legend = action ? legend(slot, action) : std::string(),
                                     .tooltip = tooltip(action),
                                     .isSelected = isSelected(slot),
                                     .isPending = pending.contains(slot)});
        }
        clusters.push_back(std::move(cluster));
    }
    return clusters;
}

std::vector<KeysPageModel::Group> KeysPageModel::groups() const {
    std::vector<Group> groups;
    for (const InputGroup& group : model_.layout().groups())
        groups.push_back({group.name, localizer_("keys.group." + std::string(toText(group.name)))});
    return groups;
}

void KeysPageModel::chooseGroup(InputGroup::Name name) {
    const InputLayout& layout = model_.layout();
    const auto& groups = layout.groups();
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [name](const InputGroup& g) { return g.name == name; });
    // An unknown group leaves the selection as it was.
    if (group == groups.end()) return;
    std::vector<int> slots;
    // Without an arrangement there is no drawing to filter by and every slot of the group passes;
    // an empty list here would instead drop them all.
    const auto drawn =
        layout.arrangement() ? std::optional(layout.arrangement()->slots()) : std::nullopt;
    for (int slot : group->slots)
        if (!drawn || listHolds(*drawn, slot)) slots.push_back(slot);
    model_.setSelected(std::move(slots));
}

void KeysPageModel::select(int slot, bool isAdding) {
    if (analog() != nullptr && isAdding) {
        model_.toggle(slot);
        return;
    }
    // Also reached with the modifier held when the keyboard has no analog keys, so clicks never
    // build up a multiple selection there.
    model_.setSelected({slot});
}

// Walks the selection and not the keyboard's key list, because order matters to callers:
// `reading()` takes the first key and `snapTapRow()` names the keys in this order. With 7, 3, 9
// selected and 3, 9 analog, the result is 3, 9.
std::vector<int> KeysPageModel::travelKeys() const {
    std::vector<int> keys;
    const AnalogKeysState* state = analog();
    if (state == nullptr) return keys;
    for (int slot : model_.selected())
        if (listHolds(state->keys, slot)) keys.push_back(slot);
    return keys;
}

// Only the first analog key is read, however many are selected. The caller's generation makes two
// readings unequal even when key and profile are the same, which is how a repeat read is forced.
KeysPageModel::Reading KeysPageModel::reading(int generation) const {
    const auto keys = travelKeys();
    Reading reading{.generation = generation};
    if (!keys.empty()) reading.key = keys.front();
    if (device_ && device_->state.profiles) reading.profile = device_->state.profiles->active;
    return reading;
}

std::optional<KeysPageModel::ActuationRow> KeysPageModel::actuationRow(
    const std::optional<Travel>& travel) const {
    if (!travel || !travel->actuation) return std::nullopt;
    const AnalogKeysState* state = analog();
    // The travel is passed in while the range comes from the device's present state, so a travel
    // value can still be at hand when that state is gone; the range then shrinks to a single
    // value.
    return ActuationRow{*travel->actuation, state ? state->actuation : ClosedRange{1, 1}};
}

std::optional<KeysPageModel::RapidTriggerRow> KeysPageModel::rapidTriggerRow(
    const std::optional<Travel>& travel) const {
    if (!travel || !travel->rapidTrigger) return std::nullopt;
    const AnalogKeysState* state = analog();
    return RapidTriggerRow{*travel->rapidTrigger, state ? state->sensitivity : ClosedRange{1, 1}};
}

// The write covers all selected analog keys although `reading()` names just the first, so with
// three selected the one value is set on all three.
StoreAction KeysPageModel::commitActuation(int tenths) const {
    return StoreAction::SetActuation{tenths, travelKeys()};
}

StoreAction KeysPageModel::commitRapidTrigger(const RapidTrigger& trigger) const {
    return StoreAction::SetRapidTrigger{trigger, travelKeys()};
}

std::optional<KeysPageModel::SnapTapRow> KeysPageModel::snapTapRow() const {
    const AnalogKeysState* state = analog();
    const auto keys = travelKeys();
    // Both counts are needed: two analog keys selected together with a third, ordinary key pass
    // the first test but not the second, and no row appears.
    if (state == nullptr || !state->snapTap || keys.size() != 2 || model_.selected().size() != 2)
        return std::nullopt;
    const auto current = actionsBySlot(model_.shown());
    const auto legendOf = [&](int slot) {
        const auto action = actionOf(current, slot);
        return action ? legend(slot, action) : std::string();
    };
    return SnapTapRow{localizer_("keys.snapTap", legendOf(keys[0]), legendOf(keys[1])),
                      state->snapTap->joins(keys)};
}

std::optional<StoreAction> KeysPageModel::commitSnapTap(bool isOn) const {
    const auto keys = travelKeys();
    // The keys go in for switching off as well as on, and a refusal in either direction means no
    // write.
    const auto snapTap = SnapTap::make(isOn, keys);
    if (!snapTap) return std::nullopt;
    return StoreAction(StoreAction::SetSnapTap{*snapTap});
}

}  // namespace cobaltine
