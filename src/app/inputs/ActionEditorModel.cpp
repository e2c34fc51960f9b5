/*
 * Translates between the picker's rows and the actions stored in the editing model for one slot.
 * Reads start from entry(), which looks the slot up afresh, and edits end in the model's set(), so
 * nothing about the assignment is cached here. The one state of its own is the system-control
 * action held between choose() and confirm() or cancel(). parameter() tells the view which pair of
 * parameter methods fits the current action.
 */
#include "app/inputs/ActionEditorModel.h"

#include <algorithm>

#include "app/inputs/ActionTitles.h"
#include "peripherals/EnumNames.h"
#include "peripherals/input/SystemControl.h"

namespace cobaltine {

namespace action_editor_model {

// Gates both the layer editor and putLayer(), so a new layer kind must be added here and in
// layerAction().
bool isLayerKind(InputAction::Kind kind) {
    using K = InputAction::Kind;
    return kind == K::layerHold || kind == K::layerToggle || kind == K::layerSwitch;
}

// The action of a layer kind for a set.
InputAction layerAction(InputAction::Kind kind, int set) {
    // The default branch stands for layerHold; putLayer() rejects other kinds before calling.
    switch (kind) {
        case InputAction::Kind::layerToggle:
            return InputAction::layerToggle(set);
        case InputAction::Kind::layerSwitch:
            return InputAction::layerSwitch(set);
        default:
            return InputAction::layerHold(set);
    }
}

}  // namespace action_editor_model

// Empty while the model has no table; choose() then does nothing.
std::optional<int> ActionEditorModel::shownSet() const {
    const auto& table = model_->table();
    if (!table) return std::nullopt;
    return table->set;
}

// A slot absent from the shown entries reads as disabled, so callers always get an action to work
// with.
InputEntry ActionEditorModel::entry() const {
    for (const InputEntry& entry : model_->shown())
        if (entry.slot == slot_) return entry;
    return {slot_, InputAction::disabled()};
}

// The parameter is dropped for parametrized kinds, so a key action matches the one key row
// whatever its modifiers and usage.
ActionEditorModel::Option ActionEditorModel::current() const {
    const InputAction action = entry().action;
    if (action.isParametrized()) return Option::kind(action.kind());
    return Option::action(action);
}

std::vector<ActionEditorModel::Group> ActionEditorModel::groups() const {
    const auto catalog = model_->layout().catalog(shownSet());
    std::vector<Group> groups;
    for (const InputCatalog::Group group : allCases<InputCatalog::Group>()) {
        // Groups follow the order of the enumeration, rows keep the catalogue's order, and a group
        // without rows is left out.
        Group made{group, {}};
        for (const InputCatalog::Entry& entry : catalog) {
            if (entry.group != group) continue;
            made.rows.push_back(
                {entry.action ? Option::action(*entry.action) : Option::kind(entry.kind),
                 entry.isEnabled});
        }
        if (!made.rows.empty()) groups.push_back(std::move(made));
    }
    // An assignment neither the catalogue nor the layout lists (a vendor action, a macro read
    // from the device) still shows, as a disabled last row of `other`.
    const Option now = current();
    // Only the option is compared, so a row that is listed but disabled still counts and is not
    // added twice.
    const bool isListed = std::any_of(groups.begin(), groups.end(), [&](const Group& g) {
        return std::any_of(g.rows.begin(), g.rows.end(),
                           [&](const Row& row) { return row.option == now; });
    });
    if (isListed) return groups;
    // The row joins `other` when that group is already last; otherwise a new `other` group is
    // appended, which also covers an empty catalogue.
    if (!groups.empty() && groups.back().group == InputCatalog::Group::other)
        groups.back().rows.push_back({now, false});
    else
        groups.push_back({InputCatalog::Group::other, {{now, false}}});
    return groups;
}

std::string ActionEditorModel::title(const Option& option) const {
    if (const auto kind = option.kind()) {
        // The key kind has a text of its own; other kinds end in an ellipsis to show that a
        // parameter follows.
        if (*kind == InputAction::Kind::key) return localizer_("action.key.choice");
        return localizer_(std::string("input.kind.") + std::string(toText(*kind))) + "\u2026";
    }
    const auto model = model_;
    return inputTitle(*option.action(), model_->layout(), localizer_,
                      [model](int stage) { return model->stageDPI(stage); });
}

std::string ActionEditorModel::groupTitle(InputCatalog::Group group) const {
    return localizer_(std::string("input.group.") + std::string(toText(group)));
}

void ActionEditorModel::choose(const Option& option) {
    const auto set = shownSet();
    if (!set) return;
    if (const auto kind = option.kind()) {
        // initial() receives the current action along with the kind and the set. When it gives no
        // action, the slot is left as it is.
        if (const auto action = model_->layout().initial(*kind, entry().action, *set))
            model_->set(slot_, *action);
        return;
    }
    const InputAction& action = *option.action();
    // Nothing is recorded yet: the action is only remembered until confirm() or cancel().
    if (action.kind() == InputAction::Kind::systemControl) {
        confirming_ = action;
        return;
    }
    model_->set(slot_, action);
}

std::string ActionEditorModel::confirmationTitle() const {
    if (!confirming_) return {};
    return localizer_("buttons.confirmSystem", title(Option::action(*confirming_)));
}

// Forgets the action after assigning it, so a second call changes nothing.
void ActionEditorModel::confirm() {
    if (confirming_) model_->set(slot_, *confirming_);
    confirming_.reset();
}

// Built from the action itself rather than current(), which would give a parametrized action the
// general title of its kind.
std::string ActionEditorModel::currentTitle() const {
    return title(Option::action(entry().action));
}

// False without a table, since there is no set to judge against.
bool ActionEditorModel::isNotOffered() const {
    const auto& table = model_->table();
    return table && !model_->layout().allows(entry(), *table);
}

ActionEditorModel::Parameter ActionEditorModel::parameter() const {
    using K = InputAction::Kind;
    const K kind = entry().action.kind();
    if (kind == K::key) return Parameter::keystroke;
    if (kind == K::holdTap) return Parameter::holdTap;
    if (action_editor_model::isLayerKind(kind)) return Parameter::layer;
    // A held DPI gets an editor only if the layout describes the values it may take.
    if (kind == K::dpiHeld && model_->layout().heldDPI()) return Parameter::heldDPI;
    return Parameter::none;
}

// An action without a keystroke parameter reads as zero for both values.
std::pair<std::uint8_t, std::uint8_t> ActionEditorModel::keystroke() const {
    const auto stroke = entry().action.parameter<InputAction::Keystroke>();
    if (!stroke) return {0, 0};
    return {stroke->modifiers, stroke->usage};
}

// A hold-tap stays a hold-tap; any other current action is replaced by a key action.
void ActionEditorModel::putKeystroke(std::uint8_t modifiers, std::uint8_t usage) {
    if (entry().action.kind() == InputAction::Kind::holdTap)
        model_->set(slot_, InputAction::holdTap(modifiers, usage));
    else
        model_->set(slot_, InputAction::key(modifiers, usage));
}

// Reads the same integer parameter as heldDPI(), so the number is a set only when parameter() says
// layer.
int ActionEditorModel::layer() const {
    return entry().action.parameter<int>().value_or(0);
}

std::vector<std::pair<int, std::string>> ActionEditorModel::layerRows() const {
    std::vector<std::pair<int, std::string>> rows;
    for (const InputSet& set : model_->layout().layers())
        rows.emplace_back(set.id, set.label ? *set.label : localizer_("input.layer", set.ordinal));
    return rows;
}

// Keeps the kind and changes the set: a layerToggle given set 2 becomes layerToggle(2). An action
// of another kind is left alone.
void ActionEditorModel::putLayer(int set) {
    const InputAction::Kind kind = entry().action.kind();
    if (!action_editor_model::isLayerKind(kind)) return;
    model_->set(slot_, action_editor_model::layerAction(kind, set));
}

int ActionEditorModel::heldDPI() const {
    return entry().action.parameter<int>().value_or(0);
}

std::vector<int> ActionEditorModel::heldDPIOptions() const {
    const auto& adjustable = model_->layout().heldDPI();
    if (!adjustable) return {};
    std::vector<int> values = adjustable->values();
    const int now = heldDPI();
    // The current DPI goes last, not in numeric order: options 400 and 800 with a current 600 that
    // is not accepted give 400, 800, 600.
    if (!adjustable->accepts(now)) values.push_back(now);
    return values;
}

void ActionEditorModel::putHeldDPI(int dpi) {
    const auto& adjustable = model_->layout().heldDPI();
    if (!adjustable) return;
    // A typed or stepped value lands on the range's grid; an option is taken as picked.
    const bool isRange = std::holds_alternative<Adjustable::Range>(adjustable->allowed);
    model_->set(slot_, InputAction::dpiHeld(isRange ? adjustable->nearest(dpi) : dpi));
}

}  // namespace cobaltine
