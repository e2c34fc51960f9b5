// The channel's input layout: the profiles, slots, names, groups and offered actions of a Razer
// mouse or keyboard, with a keyboard's drawing and the range of a held-DPI assignment. Nothing of
// it is cached; it is read again before every batch.
#include <algorithm>

#include "razer_device/ActionMapping.h"
#include "razer_device/ButtonLimits.h"
#include "razer_device/Channel.h"
#include "razer_device/HeldDPI.h"
#include "razer_device/KeyboardDrawing.h"
#include "razer_device/ProtectedID.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/KeyGroup.h"

namespace cobaltine::razer {

namespace {

using ActionKind = InputAction::Kind;

// Button groups and key groups share their names with input groups.
template <class Group>
InputGroup::Name groupName(Group group) {
    // The lookup result is dereferenced unchecked, so every ButtonGroup and KeyGroup passed here
    // must have a text that InputGroup::Name knows too; a new group needs its name added there.
    return *fromText<InputGroup::Name>(toText(group));
}

bool contains(const std::vector<int>& slots, int slot) {
    return std::ranges::find(slots, slot) != slots.end();
}

std::vector<InputSet> profileSets(const std::vector<std::uint8_t>& profiles) {
    std::vector<InputSet> sets;
    for (const std::uint8_t profile : profiles)
        sets.push_back({.id = profile, .kind = InputSet::Kind::profile, .ordinal = profile});
    return sets;
}

std::vector<InputGroup> keyGroups(const std::vector<int>& slots) {
    std::vector<InputGroup> groups;
    for (const KeyGroup group : allCases<KeyGroup>()) {
        InputGroup input{groupName(group), {}};
        for (const KeyTravel::KeyID id : keyIDs(group))
            if (contains(slots, id)) input.slots.push_back(id);
        groups.push_back(std::move(input));  // an empty group stays listed
    }
    return groups;
}

// The buttons arrive already narrowed to the slots, and a mouse without a known model has none, so
// it gets no groups. Unlike in keyGroups, a group without buttons is dropped. Ids are sorted
// because the buttons come in model order.
std::vector<InputGroup> buttonGroups(const std::vector<ModelButton>& buttons) {
    std::vector<InputGroup> groups;
    for (const ButtonGroup group : allCases<ButtonGroup>()) {
        InputGroup input{groupName(group), {}};
        for (const ModelButton& button : buttons)
            if (button.group == group) input.slots.push_back(button.id);
        if (input.slots.empty()) continue;
        std::ranges::sort(input.slots);
        groups.push_back(std::move(input));
    }
    return groups;
}

}  // namespace

const std::optional<KnownModel>& Channel::factoryModel() const {
    // The function returns a reference, so the empty case needs an object that outlives the call.
    // Only a mouse without a known model gets it; such a keyboard falls back to the generic one.
    static const std::optional<KnownModel> none;
    if (model_) return model_;
    return isKeyboard_ ? KnownModel::genericKeyboard() : none;
}

// Takes the pointer settings already held, or reads them when there are none. A device that does
// not support them gives an empty result rather than an error, so inputLayout still succeeds;
// other failures pass through.
Result<std::optional<Adjustable>> Channel::heldDPI() {
    std::optional<PointerSettings> settings = pointer_;
    if (!settings) {
        auto read = pointerSettings();
        if (!read) {
            if (read.error() == PeripheralError::notSupported) return std::nullopt;
            return fail(read.error());
        }
        settings = std::move(*read);
    }
    return razer::heldDPI(*settings);
}

// An empty result, distinct from an error, means that buttonProfile gave no profile; setInputs
// reports an empty layout as stale.
Result<std::optional<InputLayout>> Channel::inputLayout() {
    const auto active = buttonProfile();
    if (!active) return fail(active.error());
    if (!*active) return std::nullopt;

    std::vector<int> slots;
    if (isKeyboard_) {
        for (const KeyTravel::KeyID id : travelKeys())
            slots.push_back(id);
        slots.insert(slots.end(), KeyTravel::controls.begin(), KeyTravel::controls.end());
    } else {
        // The device's own list wins. Without one the slots come from the model, then from the
        // scanned ids, and last from the whole range 1 to lastButtonID, which can include ids the
        // mouse has no button for.
        const auto listed = probe(commands::buttonIDs());
        if (!listed) return fail(listed.error());
        if (*listed) {
            slots.assign((*listed)->begin(), (*listed)->end());
        } else if (model_) {
            for (const ModelButton& button : model_->buttons)
                slots.push_back(button.id);
        } else if (scanned_) {
            slots.assign(scanned_->begin(), scanned_->end());
        } else {
            for (int id = 1; id <= lastButtonID; ++id)
                slots.push_back(id);
        }
    }

    const auto stored = storedProfiles();
    if (!stored) return fail(stored.error());
    // The active profile stands in when the stored list is missing or empty, so there is at least
    // one set: with profile 1 active and no list, the sets are just 1.
    std::vector<std::uint8_t> profiles{**active};
    if (*stored && !(*stored)->empty()) profiles = **stored;

    const std::optional<KnownModel>& model = factoryModel();
    // Model buttons outside the slots are left out, so the groups and labels built from this list
    // below cannot name a slot the layout lacks.
    std::vector<ModelButton> buttons;
    if (model)
        for (const ModelButton& button : model->buttons)
            if (contains(slots, button.id)) buttons.push_back(button);

    InputLayout::Fields fields{
        .sets = profileSets(profiles),
        .activeSet = **active,
        .slots = slots,
        .keys = InputLayout::commonKeys(),
        .isAccessible = true,
        .isSoftware = false,
        .allowsModifiers = true,
    };

    if (isKeyboard_) {
        if (model && model->keyboard) {
            const auto isISO = isISOKeyboard();
            if (!isISO) return fail(isISO.error());
            fields.arrangement = arrangement(*model->keyboard, *isISO, buttons);
        }
        fields.editable = {ActionKind::disabled, ActionKind::mouse, ActionKind::scroll,
                           ActionKind::key,      ActionKind::media, ActionKind::named};
        fields.choices = keyboardChoices();
        fields.groups = keyGroups(slots);
        return std::optional(InputLayout(std::move(fields)).offering(proven(true)));
    }

    fields.editable = {ActionKind::disabled, ActionKind::mouse,   ActionKind::scroll,
                       ActionKind::key,      ActionKind::media,   ActionKind::device,
                       ActionKind::dpiHeld,  ActionKind::profile, ActionKind::native};
    fields.choices = mouseChoices();
    // Profile choices are added only when there is another profile to switch to: profiles 1, 2 and
    // 3 add three choices, a lone profile adds none.
    if (profiles.size() > 1)
        for (const std::uint8_t profile : profiles)
            fields.choices.push_back(InputAction::profile(profile));
    fields.groups = buttonGroups(buttons);
    for (const ModelButton& button : buttons)
        fields.labels.try_emplace(button.id, SlotName{button.label, button.number});

    // The button that keeps the primary click: the model's, else the one the kept original of
    // the active profile has it on.
    std::vector<ButtonEntry> kept;
    if (!model_) {
        // The empty table serves only to name the profile. With no entries that could be missing,
        // original() stops before the overflow regions, and since creating is false it opens no
        // region and returns nothing when no original is kept.
        const auto original = this->original(ButtonTable(**active, {}), false);
        if (!original) return fail(original.error());
        if (*original) kept = (*original)->entries();
    }
    const std::optional<std::uint8_t> primary = protectedID(ButtonTable(**active, kept), model_);

    const auto held = heldDPI();
    if (!held) return fail(held.error());
    fields.heldDPI = *held;

    InputLayout layout = InputLayout(std::move(fields)).offering(proven(false));
    if (primary) layout = layout.lockingPrimaryClick(*primary);
    return std::optional(std::move(layout));
}

}  // namespace cobaltine::razer
