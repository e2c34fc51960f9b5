// The button and key assignments of a Corsair device's stored profiles as input sets: the
// default action of every slot, the layout offered to the editor and each profile's table.
#include <algorithm>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace {

// The Fn key of the Clipper drawing, never reassigned.
constexpr int lockedFnSlot = 122;
// The value of the mode property that inputLayout requires before it makes a layout editable.
constexpr std::uint64_t ownSettingsMode = 1;

// True when at least one slot defaults to a native action; inputLayout then offers native as a
// choice too.
bool hasNativeDefault(const std::vector<CorsairPeripheral::DefaultAction>& defaults) {
    return std::any_of(defaults.begin(), defaults.end(), [](const auto& pair) {
        return pair.second.kind() == InputAction::Kind::native;
    });
}

}  // namespace

// Builds the default action of every slot, with the position in the result being the slot number.
// Callers index it by slot, so no slot may be skipped, and one without a known default gets a
// native action.
Result<std::vector<CorsairPeripheral::DefaultAction>> CorsairPeripheral::buttons(
    const BragiProfile::Inputs& inputs) {
    std::vector<DefaultAction> defaults;
    auto own = ownKeys();
    if (!own) return fail(own.error());
    if (*own) {
        const auto& caps = (*own)->arrangement.caps;
        // With own keys the count comes from the stored inputs alone. Caps for slots beyond it are
        // ignored, and no slot gets a label.
        for (int slot = 0; slot < inputs.count; ++slot) {
            const auto cap = caps.find(slot);
            defaults.emplace_back(std::nullopt,
                                  cap != caps.end() ? cap->second : InputAction::native());
        }
        return defaults;
    }
    auto row = model();
    if (!row) return fail(row.error());
    static const std::vector<Button> noButtons;
    const auto& table = *row && (*row)->buttons ? (*row)->buttons->value : noButtons;
    const auto& functions = BragiProfile::ownFunctions();
    // The longer of the two counts wins, so no table row or stored slot is lost. With a table of
    // 4, 5 own functions and a count of 6, slots 0 to 3 come from the table, 4 from the functions
    // and 5 is native.
    const std::size_t count = std::max(static_cast<std::size_t>(inputs.count), table.size());
    for (std::size_t position = 0; position < count; ++position) {
        if (position < table.size())
            defaults.emplace_back(table[position].label, table[position].action);
        else if (position < functions.size())
            defaults.emplace_back(std::nullopt, functions[position]);
        else
            defaults.emplace_back(std::nullopt, InputAction::native());
    }
    return defaults;
}

// An empty result means there is no layout to offer, while a failed read is returned as an error.
// A layout that cannot be edited is still returned, with its slots but without editable kinds or
// choices.
Result<std::optional<InputLayout>> CorsairPeripheral::inputLayout() {
    using Found = std::optional<InputLayout>;
    auto own = ownKeys();
    if (!own) return fail(own.error());
    // Without own keys, a model row with keys or a deduced set of keys ends in no layout, so such
    // a device is not presented as a list of buttons.
    if (!*own) {
        auto row = model();
        if (!row) return fail(row.error());
        if (*row && (*row)->keys) return Found{};
        auto deduced = deducedKeys();
        if (!deduced) return fail(deduced.error());
        if (*deduced) return Found{};
    }
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored) return Found{};
    const BragiProfile& profile = **stored;
    auto defaults = buttons(profile.inputs);
    if (!defaults) return fail(defaults.error());
    if (defaults->empty()) return Found{};

    // Only a product_ that is set but holds nothing rules out editing here; an unset one does not.
    bool isEditable = !(product_ && !*product_);
    if (isEditable) {
        // The mode is read only while editing is still possible, and a failure to read it fails
        // the whole layout.
        auto mode = link_->number(Bragi::Property::mode, Bragi::Target::peripheral, 1);
        if (!mode) return fail(mode.error());
        // Editing needs the store, the copy unit and the profile's keys file as well as the mode.
        // The assignments file is demanded only where there are no own keys.
        isEditable = *mode == ownSettingsMode && store_ && copyUnit_ &&
                     profile.inputs.keysFile &&
                     (*own || profile.inputs.assignmentsFile.has_value());
    }
    const int count = static_cast<int>(defaults->size());
    const bool offersNative = hasNativeDefault(*defaults);

    InputLayout::Fields fields;
    // Set ids start at 1 while profile.index starts at 0, so index 0 is active set 1. inputTable
    // undoes this by subtracting 1.
    for (int n = 1; n <= static_cast<int>(profile.files.size()); ++n)
        fields.sets.push_back(InputSet{.id = n, .kind = InputSet::Kind::profile, .ordinal = n});
    fields.activeSet = profile.index + 1;
    fields.keys = InputLayout::commonKeys();
    if (*own) {
        const KeyboardArrangement& arrangement = (*own)->arrangement;
        // A drawn slot at or beyond the count has no default action, so it is left out.
        for (const int slot : arrangement.slots())
            if (slot < count) fields.slots.push_back(slot);
        fields.arrangement = arrangement;
        fields.locked = {lockedFnSlot};
        if (isEditable) {
            using K = InputAction::Kind;
            fields.editable = {K::mouse, K::key, K::media, K::disabled};
            for (const auto button : {MouseButton::left, MouseButton::right, MouseButton::middle,
                                      MouseButton::back, MouseButton::forward})
                fields.choices.push_back(InputAction::mouse(button));
            fields.choices.push_back(InputAction::disabled());
            const auto& media = InputCatalog::media();
            fields.choices.insert(fields.choices.end(), media.begin(), media.end());
        }
    } else {
        for (int slot = 0; slot < count; ++slot) {
            const auto& [label, action] = (*defaults)[static_cast<std::size_t>(slot)];
            fields.slots.push_back(slot);
            // The slot is found by its default action, not by a fixed number, and is locked even
            // when the layout is not editable.
            if (action == InputAction::mouse(MouseButton::left)) fields.locked.insert(slot);
            if (label) fields.labels.emplace(slot, *label);
        }
        fields.unique = {InputAction::device(DeviceAction::dpiHold)};
        fields.allowsModifiers = true;
        if (isEditable) {
            using K = InputAction::Kind;
            fields.editable = {K::mouse, K::key, K::media, K::device, K::disabled};
            // The editable kinds and the choices below use the same test, so a native choice never
            // appears without its kind being editable.
            if (offersNative) fields.editable.insert(K::native);
            for (const auto& choice : BragiProfile::choices())
                if (offersNative || choice.kind() != K::native) fields.choices.push_back(choice);
        }
    }
    return Found(InputLayout(std::move(fields)).offering(BragiProfile::proven()));
}

// Keeps the entries whose slots the arrangement draws, in the arrangement's order and not the
// order given. Without own keys the entries pass through unchanged.
Result<std::vector<InputEntry>> CorsairPeripheral::shown(std::vector<InputEntry> entries) {
    auto own = ownKeys();
    if (!own) return fail(own.error());
    if (!*own) return entries;
    std::vector<InputEntry> drawn;
    for (const int slot : (*own)->arrangement.slots()) {
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [slot](const InputEntry& e) { return e.slot == slot; });
        if (entry != entries.end()) drawn.push_back(*entry);
    }
    return drawn;
}

// Lays the profile's stored assignments over the defaults, giving each slot one entry before
// shown() filters them. Set 2 reads profile index 1, and a set without stored inputs is an invalid
// value.
Result<InputTable> CorsairPeripheral::inputTable(int set) {
    auto found = inputs(set - 1);
    if (!found) return fail(found.error());
    if (!*found) return fail(PeripheralError::invalidValue);
    auto defaults = buttons(**found);
    if (!defaults) return fail(defaults.error());
    std::vector<InputEntry> entries;
    for (std::size_t slot = 0; slot < defaults->size(); ++slot) {
        // Looking up from the defaults' side means a stored assignment for a slot beyond them does
        // not appear.
        const auto assigned = (*found)->actions.find(static_cast<int>(slot));
        entries.push_back(InputEntry{static_cast<int>(slot), assigned != (*found)->actions.end()
                                                                  ? assigned->second
                                                                  : (*defaults)[slot].second});
    }
    auto drawn = shown(std::move(entries));
    if (!drawn) return fail(drawn.error());
    return InputTable{set, std::move(*drawn)};
}

// Takes the profile index from 0, unlike inputTable. The answer is false as soon as one slot that
// defaults to left click is assigned something else, even if another slot still clicks left. A
// profile without stored inputs gives false, and one with no left-click default gives true.
Result<bool> CorsairPeripheral::keepsLeftClick(int profile) {
    auto found = inputs(profile);
    if (!found) return fail(found.error());
    if (!*found) return false;
    auto defaults = buttons(**found);
    if (!defaults) return fail(defaults.error());
    const InputAction left = InputAction::mouse(MouseButton::left);
    for (std::size_t slot = 0; slot < defaults->size(); ++slot) {
        if ((*defaults)[slot].second != left) continue;
        // A slot with no stored assignment still runs its default, so it counts as keeping the
        // click.
        const auto assigned = (*found)->actions.find(static_cast<int>(slot));
        if (assigned != (*found)->actions.end() && assigned->second != left) return false;
    }
    return true;
}

}  // namespace cobaltine::corsair
