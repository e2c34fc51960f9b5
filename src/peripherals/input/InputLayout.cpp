/*
 * Answers what may be assigned to a device's slots and turns requested assignments into a plan of
 * writes or a refusal. Offers are judged from the layout's fields for one input set, and planning
 * combines them with the table's current contents, locks, unique actions and required actions. The
 * editor-facing catalogue and the starting values draw on the same fields. Derived layouts copy
 * the fields, change the copy and go through the constructor again, so the layout they start from
 * stays unchanged.
 */
#include "peripherals/input/InputLayout.h"

#include "peripherals/Collections.h"

#include <algorithm>
#include <unordered_set>

namespace cobaltine {

namespace {

// These three kinds carry a set id as an int, which offers relies on when it dereferences the
// parameter.
bool isLayerKind(InputAction::Kind kind) {
    using K = InputAction::Kind;
    return kind == K::layerHold || kind == K::layerToggle || kind == K::layerSwitch;
}

// The action the table holds for the slot (its first entry of that slot).
const InputAction* actionAt(const InputTable& table, int slot) {
    // The returned pointer refers into the table, so it is valid only while the table's entries
    // stay in place.
    for (const InputEntry& entry : table.entries)
        if (entry.slot == slot) return &entry.action;
    return nullptr;
}

}  // namespace

// A requirement with an action needs an equal action in some entry; one without an action is met
// by any entry of its kind. An empty list meets neither.
bool InputLayout::Requirement::isMet(const std::vector<InputEntry>& entries) const {
    return std::any_of(entries.begin(), entries.end(), [&](const InputEntry& entry) {
        return action_ ? entry.action == *action_ : entry.action.kind() == kind_;
    });
}

InputLayout::InputLayout(Fields fields) : fields_(std::move(fields)) {
    // A profile action can only name a profile the layout has.
    std::erase_if(fields_.choices, [&](const InputAction& choice) {
        // The profile factory always stores an int, so the dereference after this test cannot hit
        // an empty optional.
        if (choice.kind() != InputAction::Kind::profile) return false;
        const int id = *choice.parameter<int>();
        return std::none_of(fields_.sets.begin(), fields_.sets.end(), [&](const InputSet& set) {
            return set.kind == InputSet::Kind::profile && set.id == id;
        });
    });
}

// One shared layout for the whole program; the fields not named here keep their defaults.
const InputLayout& InputLayout::inaccessible() {
    static const InputLayout layout(Fields{
        .isAccessible = false,
        .isSoftware = false,
        .allowsModifiers = true,
    });
    return layout;
}

// Gives 90 usages: 52 from the first range, 26 from the second and 12 from the third. Usages 0x53
// to 0x67 are left out.
const std::vector<std::uint8_t>& InputLayout::commonKeys() {
    static const std::vector<std::uint8_t> keys = [] {
        std::vector<std::uint8_t> k;
        // Letters, digits, Return, Escape, Backspace, Tab, Space and punctuation, without the
        // non-US hash key 0x32.
        for (int u = 0x04; u <= 0x38; ++u)
            if (u != 0x32) k.push_back(static_cast<std::uint8_t>(u));
        // Caps Lock, F1-F12, Print Screen, Scroll Lock, Pause, the navigation keys and arrows.
        for (int u = 0x39; u <= 0x52; ++u)
            k.push_back(static_cast<std::uint8_t>(u));
        // F13-F24.
        for (int u = 0x68; u <= 0x73; ++u)
            k.push_back(static_cast<std::uint8_t>(u));
        return k;
    }();
    return keys;
}

// Returns a pointer into this layout's own sets, or null for an unknown id; it must not outlive
// the layout.
const InputSet* InputLayout::findSet(int id) const {
    for (const InputSet& set : fields_.sets)
        if (set.id == id) return &set;
    return nullptr;
}

// A set without a parent, and an id the layout does not know, are returned as they are, so callers
// need no separate case for a profile.
int InputLayout::profileOf(int set) const {
    const InputSet* found = findSet(set);
    return found && found->parent ? *found->parent : set;
}

std::vector<InputSet> InputLayout::layers() const {
    std::vector<InputSet> result;
    for (const InputSet& set : fields_.sets)
        if (set.kind == InputSet::Kind::layer) result.push_back(set);
    return result;
}

// Selects by parent, not by kind. A set without a parent has an empty optional, which never equals
// a profile id.
std::vector<InputSet> InputLayout::layersOf(int profile) const {
    std::vector<InputSet> result;
    for (const InputSet& set : fields_.sets)
        if (set.parent == profile) result.push_back(set);
    return result;
}

std::optional<int> InputLayout::ordinalOf(int set) const {
    const InputSet* found = findSet(set);
    return found ? std::optional<int>(found->ordinal) : std::nullopt;
}

// An unlabeled set hides every slot name. Without a set the labels are used directly.
std::optional<SlotName> InputLayout::nameOf(int slot, std::optional<int> set) const {
    if (set && fields_.unlabeled.contains(*set)) return std::nullopt;
    const auto it = fields_.labels.find(slot);
    return it == fields_.labels.end() ? std::nullopt : std::optional<SlotName>(it->second);
}

// Locks hold on top-level sets; a known set below one is free of them. An unknown set still gets
// the slot check.
bool InputLayout::isLocked(int slot, int set) const {
    const InputSet* found = findSet(set);
    if (found && !found->isTopLevel()) return false;
    return fields_.locked.contains(slot);
}

// Follows the order of parametrizedKinds. A held DPI also needs the layout's DPI field, since
// initial could give no value without it.
std::vector<InputAction::Kind> InputLayout::parametrized() const {
    std::vector<InputAction::Kind> result;
    for (InputAction::Kind kind : InputAction::parametrizedKinds) {
        if (!fields_.editable.contains(kind)) continue;
        if (kind == InputAction::Kind::dpiHeld && !fields_.heldDPI) continue;
        result.push_back(kind);
    }
    return result;
}

// The kind must be editable first. Actions without a free parameter must then be among the
// choices, while parametrized ones are judged by the value they carry.
bool InputLayout::offers(const InputAction& action, int set) const {
    const InputAction::Kind kind = action.kind();
    if (!fields_.editable.contains(kind)) return false;
    if (!action.isParametrized() && !contains(fields_.choices, action)) return false;
    // A holdTap's modifiers are its hold function, not part of a keystroke: not limited here.
    if (kind == InputAction::Kind::key &&
        action.parameter<InputAction::Keystroke>()->modifiers != 0 && !fields_.allowsModifiers)
        return false;
    if (isLayerKind(kind)) {
        // With profile 1 owning layers 10 and 11, layer 10 may target 11 but not a layer of
        // profile 2. If no set has this profile as parent, any target passes.
        const std::vector<InputSet> siblings = layersOf(profileOf(set));
        if (siblings.empty()) return true;
        const int target = *action.parameter<int>();
        return std::any_of(siblings.begin(), siblings.end(),
                           [&](const InputSet& s) { return s.id == target; });
    }
    if (kind == InputAction::Kind::dpiHeld)
        return fields_.heldDPI && fields_.heldDPI->accepts(*action.parameter<int>());
    return true;
}

// Gives the starting action when the user picks a kind, or none if the layout lacks what the kind
// needs.
std::optional<InputAction> InputLayout::initial(InputAction::Kind kind, const InputAction& current,
                                                int set) const {
    using K = InputAction::Kind;
    std::optional<std::uint8_t> usage;
    // Keeps the key already assigned, so going from key 0x04 to holdTap taps 0x04. Otherwise the
    // layout's first key is used, if it has one.
    if (current.kind() == K::key)
        usage = current.parameter<InputAction::Keystroke>()->usage;
    else if (!fields_.keys.empty())
        usage = fields_.keys.front();

    switch (kind) {
        case K::key:
            if (!usage) return std::nullopt;
            return InputAction::key(0, *usage);
        case K::holdTap:
            if (!fields_.modifier || !usage) return std::nullopt;
            return InputAction::holdTap(*fields_.modifier, *usage);
        case K::layerHold:
        case K::layerToggle:
        case K::layerSwitch: {
            std::optional<int> target;
            const std::vector<InputSet> siblings = layersOf(profileOf(set));
            if (!siblings.empty()) {
                // A layer of the same profile comes first, because offers accepts no other target
                // when such layers exist. The fallback below takes the first layer other than this
                // set.
                target = siblings.front().id;
            } else {
                for (const InputSet& layer : layers())
                    if (layer.id != set) {
                        target = layer.id;
                        break;
                    }
            }
            if (!target) return std::nullopt;
            if (kind == K::layerHold) return InputAction::layerHold(*target);
            if (kind == K::layerToggle) return InputAction::layerToggle(*target);
            return InputAction::layerSwitch(*target);
        }
        case K::dpiHeld:
            if (!fields_.heldDPI) return std::nullopt;
            return InputAction::dpiHeld(fields_.heldDPI->value);
        default:
            // Other kinds start with the layout's first choice of that kind.
            for (const InputAction& choice : fields_.choices)
                if (choice.kind() == kind) return choice;
            return std::nullopt;
    }
}

// The offer and the lock are tested separately because plan alone would let both pass: it drops an
// unchanged entry before looking at offers, and it skips a locked slot without refusing.
bool InputLayout::allows(const InputEntry& entry, const InputTable& table) const {
    return offers(entry.action, table.set) && !isLocked(entry.slot, table.set) &&
           plan({entry}, table, {}).has_value();
}

// Groups main {1, 2} and side {2, 3} with entries for slots 3, 2 and 9 give main with 2, side with
// 3, and an unnamed section with 9.
std::vector<InputSection> InputLayout::sections(const std::vector<InputEntry>& entries) const {
    std::vector<InputSection> result;
    std::unordered_set<int> taken;
    std::unordered_set<int> grouped;
    for (const InputGroup& group : fields_.groups) {
        InputSection section{group.name, {}};
        for (int slot : group.slots) {
            grouped.insert(slot);
            // A slot already placed by an earlier group, or listed twice in this one, is not shown
            // again.
            if (!taken.insert(slot).second) continue;
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const InputEntry& e) { return e.slot == slot; });
            if (it != entries.end()) section.entries.push_back(*it);
        }
        // Groups for which no entry was found are left out.
        if (!section.entries.empty()) result.push_back(std::move(section));
    }
    InputSection rest{std::nullopt, {}};
    // The remaining entries keep the order in which they were passed.
    for (const InputEntry& entry : entries)
        if (!grouped.contains(entry.slot)) rest.entries.push_back(entry);
    if (!rest.entries.empty()) result.push_back(std::move(rest));
    return result;
}

// A refusal rejects the whole batch, and the given table is not modified. A plan can succeed with
// no writes, when each entry is unchanged or locked.
std::expected<InputPlan, InputRefusal> InputLayout::plan(
    const std::vector<InputEntry>& entries, const InputTable& table,
    const std::vector<InputEntry>& keeping) const {
    // An unknown set has no refusal of its own and is reported as an unknown slot.
    if (!findSet(table.set)) return std::unexpected(InputRefusal::unknownSlot());

    InputPlan plan;
    InputTable working = table;
    std::unordered_set<int> seen;
    for (const InputEntry& entry : entries) {
        if (!contains(fields_.slots, entry.slot))
            return std::unexpected(InputRefusal::unknownSlot());
        // The slot must be in the table as well as in the layout, because the current action is
        // needed for the comparison below.
        const InputAction* current = actionAt(table, entry.slot);
        if (!current) return std::unexpected(InputRefusal::unknownSlot());
        // A repeated slot is refused even if its entry would change nothing, since this runs
        // before unchanged entries are dropped.
        if (!seen.insert(entry.slot).second) return std::unexpected(InputRefusal::duplicate());
        // Compared with the table as given, not the working copy: a no-op is dropped before
        // the lock is consulted.
        if (entry.action == *current) continue;
        if (isLocked(entry.slot, table.set)) {
            plan.skippedLocked = true;
            continue;
        }
        // An entry in keeping passes although the layout does not offer it, but only as the exact
        // pair of slot and action. Unique and required actions are still checked for it.
        if (!offers(entry.action, table.set) && !contains(keeping, entry))
            return std::unexpected(InputRefusal::action());
        plan.writes.push_back(entry);
        working = working.applying(entry);
    }

    // Uniqueness is checked over the whole set, so a table that already holds a unique action
    // twice refuses every batch.
    for (const InputAction& action : fields_.unique) {
        // Counting after all writes are applied lets a unique action move: if slot 3 gives it up
        // and slot 5 takes it in one batch, the count is 1.
        const auto count = std::count_if(working.entries.begin(), working.entries.end(),
                                         [&](const InputEntry& e) { return e.action == action; });
        if (count > 1) return std::unexpected(InputRefusal::action());
    }

    // Only requirements that were met before the batch are enforced.
    for (const Requirement& requirement : fields_.required) {
        if (!contains(requirement.sets(), table.set)) continue;
        // The state before and after the batch is compared, so a required action may move to
        // another slot, but its last occurrence cannot be overwritten.
        if (requirement.isMet(table.entries) && !requirement.isMet(working.entries))
            return std::unexpected(InputRefusal::required(requirement.action()));
    }
    return plan;
}

// Every refusal becomes invalidValue, so its reason is lost here. A locked slot still counts as
// success, and the caller sees it in skippedLocked.
Result<InputPlan> InputLayout::planned(const InputEntry& entry, const InputTable& table,
                                       const std::vector<InputEntry>& keeping) const {
    auto result = plan({entry}, table, keeping);
    if (!result) return fail(PeripheralError::invalidValue);
    return std::move(*result);
}

// Narrows the layout to what is proven.
InputLayout InputLayout::offering(const ProvenActions& proven) const {
    Fields fields = fields_;
    // A kind stays editable if it is proven as a whole or if one proven action has it; without the
    // second case, offers would reject that action by its kind. The choices are then filtered one
    // by one.
    std::erase_if(fields.editable, [&](InputAction::Kind kind) {
        return !proven.kinds.contains(kind) &&
               std::none_of(proven.actions.begin(), proven.actions.end(),
                            [&](const InputAction& a) { return a.kind() == kind; });
    });
    std::erase_if(fields.choices, [&](const InputAction& a) { return !proven.allows(a); });
    // Rebuilding drops profile choices without a profile set of that id.
    return InputLayout(std::move(fields));
}

const std::vector<InputAction>& InputLayout::profileMoves() {
    static const std::vector<InputAction> moves{InputAction::device(DeviceAction::profileNext),
                                                InputAction::device(DeviceAction::profilePrevious),
                                                InputAction::device(DeviceAction::profileCycle)};
    return moves;
}

std::vector<int> InputLayout::profileSets() const {
    std::vector<int> result;
    for (const InputSet& set : fields_.sets)
        if (set.kind == InputSet::Kind::profile) result.push_back(set.id);
    return result;
}

// Adds requirements that protect the left click and the fn key, and removes profile switching
// where it has no use.
InputLayout InputLayout::guarded(bool hasPointer,
                                 const std::optional<ProfileState>& profiles) const {
    Fields fields = fields_;

    std::vector<InputAction> candidates;
    if (hasPointer) candidates.push_back(InputAction::mouse(MouseButton::left));
    if (fields.arrangement) candidates.push_back(InputAction::named(KeyFunction::fn));
    const std::vector<int> profileIds = profileSets();
    for (const InputAction& candidate : candidates) {
        // Only a requirement of exactly this action counts, whatever sets it holds in.
        const bool required =
            std::any_of(fields_.required.begin(), fields_.required.end(),
                        [&](const Requirement& r) { return r.action() == candidate; });
        // Planning enforces a requirement only where it was met before, so this keeps a batch
        // from removing the last one without forcing one into a profile that has none.
        if (!required && !profileIds.empty()) fields.required.emplace_back(candidate, profileIds);
    }

    // Nothing to switch to: profile actions would only confuse.
    if (profiles && profiles->reachable() < 2) {
        // The kinds stay editable, but offers refuses these actions once they are gone from the
        // choices. A slot that already holds one can keep it, since plan drops unchanged entries
        // first. Without a profile state nothing is removed.
        std::erase_if(fields.choices, [](const InputAction& a) {
            return a.kind() == InputAction::Kind::profile || contains(profileMoves(), a);
        });
    }
    return InputLayout(std::move(fields));
}

// The lock follows isLocked, so the slot can still be changed on a set below the top level.
InputLayout InputLayout::lockingPrimaryClick(int slot) const {
    Fields fields = fields_;
    fields.locked.insert(slot);
    return InputLayout(std::move(fields));
}

// The proven check comes first, so even an unchanged entry is refused if its action is neither
// proven nor kept. The keeping list is passed on because plan makes its own check of offers.
Result<InputPlan> InputLayout::planned(const InputEntry& entry, const InputTable& table,
                                       const ProvenActions& proven,
                                       const std::vector<InputEntry>& keeping) const {
    if (!proven.allows(entry.action) && !contains(keeping, entry))
        return fail(PeripheralError::invalidValue);
    return planned(entry, table, keeping);
}

// An explicit set wins over the active set, which wins over the first set; a layout without sets
// gives 0.
int InputLayout::catalogSet(std::optional<int> set) const {
    if (set) return *set;
    if (fields_.activeSet) return *fields_.activeSet;
    return fields_.sets.empty() ? 0 : fields_.sets.front().id;
}

bool InputLayout::supports(const InputAction& action, std::optional<int> set) const {
    return offers(action, catalogSet(set));
}

// Lists unusable actions too, marked as not enabled, so the editor can show the full catalogue.
std::vector<InputCatalog::Entry> InputLayout::catalog(std::optional<int> set) const {
    using InputCatalog::Entry;
    using InputCatalog::Group;
    const int s = catalogSet(set);
    const std::vector<InputAction::Kind> usable = parametrized();

    std::vector<Entry> entries;
    for (const InputCatalog::Row& row : InputCatalog::fixed()) {
        // Copied because the rows are shared by the whole program and the profile actions belong
        // to this layout alone.
        std::vector<InputAction> actions = row.actions;
        if (row.group == Group::profiles)
            for (int profile : profileSets())
                actions.push_back(InputAction::profile(profile));
        for (const InputAction& action : actions)
            entries.push_back(Entry{row.group, action.kind(), action, offers(action, s)});
        // A kind without a value is enabled for the layout as a whole; the particular set does not
        // matter here.
        for (InputAction::Kind kind : row.kinds)
            entries.push_back(Entry{row.group, kind, std::nullopt, contains(usable, kind)});
    }

    // The layout's own actions that no row lists, such as vendor actions.
    const std::vector<InputAction> all = InputCatalog::all();
    for (const InputAction& choice : fields_.choices) {
        // Profile actions were added with their row and parametrized kinds are listed by kind, so
        // taking these choices again would show them twice.
        if (choice.kind() == InputAction::Kind::profile || choice.isParametrized() ||
            contains(all, choice))
            continue;
        entries.push_back(Entry{Group::other, choice.kind(), choice, offers(choice, s)});
    }
    return entries;
}

}  // namespace cobaltine
