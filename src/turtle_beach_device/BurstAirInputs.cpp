// The Burst II Air's profiles and button assignments. Each profile's 64-byte buttons block holds
// the base half and the Easy-Shift half; an assignment rewrites the whole block through the
// journaled store, and no block that has lost the left click on slot 0 is ever written.
#include <numeric>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"

namespace cobaltine::turtlebeach {

using BurstAir::Block;

namespace {

namespace burstAirInputs {

// Easy-Shift set ids are the profile's set id plus this.
constexpr int layerOffset = 16;

// The profile index and half of an input set.
struct Half {
    int index;
    bool isLayer;
};

// Ids up to 16 name base halves and ids above it Easy-Shift halves: set 3 gives index 2 of the
// base, and set 19 gives 19 - 16 - 1 = 2 of the layer. No range is checked here, so set 0 gives
// index -1, and callers must refuse such an index before they use it.
Half halfOf(int set) {
    if (set > layerOffset) return {set - layerOffset - 1, true};
    return {set - 1, false};
}

// Counts from 1, so 3 gives 1, 2, 3. The count must not be negative, since the cast would turn it
// into a huge size.
std::vector<int> numbers(int count) {
    std::vector<int> list(static_cast<std::size_t>(count));
    std::iota(list.begin(), list.end(), 1);
    return list;
}

}  // namespace burstAirInputs

}  // namespace

const ProvenActions& BurstAirMouse::proven() { return BurstAir::Buttons::proven(); }

Result<std::optional<ProfileState>> BurstAirMouse::profileState() {
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    // Profile numbers start at 1 here, while the mouse's active index starts at 0. The one list
    // serves as stored, slots and selectable because no profile can be created or deleted.
    const std::vector<int> all = burstAirInputs::numbers(profiles->count);
    return std::optional(ProfileState{
        .active = profiles->active + 1,
        .stored = all,
        .slots = all,
        .selectable = all,
        .creatable = {},
        .deletable = {},
        .confirmsActivation = true,
        .standard = std::nullopt,
        .isLimitKnown = true,
    });
}

Status BurstAirMouse::activateProfile(int number) {
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    if (number < 1 || number > profiles->count) return fail(PeripheralError::invalidValue);
    // The profile that is already active succeeds without its buttons being read and without a
    // write.
    if (number == profiles->active + 1) return ok();
    // The target's buttons are read before the switch, so a profile whose block is not sound is
    // refused while the old one is still active.
    const auto buttons = link_->read(Block::buttons, static_cast<std::uint8_t>(number - 1), 0);
    if (!buttons) return fail(buttons.error());
    if (!BurstAir::Buttons::isSound(*buttons)) return fail(PeripheralError::notSupported);
    const auto count = static_cast<std::uint8_t>(profiles->count);
    // The two bytes are the zero-based active index and the profile count. With 5 profiles, going
    // from profile 1 to profile 3 passes {0, 5} as the current bytes and {2, 5} as the wanted
    // ones.
    return setBlock(Block::profile, {static_cast<std::uint8_t>(profiles->active), count},
                    {static_cast<std::uint8_t>(number - 1), count}, 2);
}

// The step's key is "b" and the one-based profile number, so index 0 becomes "b1". setInput looks
// up the original block under the same key, so both places must change together.
Step BurstAirMouse::buttonStep(int profile, Bytes bytes) {
    const auto index = static_cast<std::uint8_t>(profile);
    return Step(
        "b" + std::to_string(profile + 1), std::move(bytes),
        [](const Bytes& block) { return BurstAir::Buttons::isSound(block); },
        [this, index] { return link_->read(Block::buttons, index, 0); },
        [this, index](const Bytes& block) -> Status {
            // The check sits inside the write itself, so whatever bytes the step is handed, an
            // unsound block is refused before the link sends anything.
            if (!BurstAir::Buttons::isSound(block)) return fail(PeripheralError::invalidValue);
            return link_->write(Block::buttons, index, 0, block);
        });
}

// Hands back the whole block along with the parsed half, because a caller that edits one half must
// write both.
Result<std::pair<Bytes, Swarm2::Buttons>> BurstAirMouse::table(int profile, bool isLayer) {
    // Checked before the cast to a byte, which would turn -1 into 255. This is only the fixed
    // limit; the count the mouse reports is checked by the callers.
    if (profile < 0 || profile >= BurstAir::Profiles::limit)
        return fail(PeripheralError::invalidValue);
    auto block = link_->read(Block::buttons, static_cast<std::uint8_t>(profile), 0);
    if (!block) return fail(block.error());
    auto buttons =
        Swarm2::Buttons::fromBytes(BurstAir::Buttons::half(*block, isLayer), profile, isLayer);
    if (!buttons) return fail(PeripheralError::invalidResponse);
    return std::pair(std::move(*block), std::move(*buttons));
}

Result<std::optional<InputLayout>> BurstAirMouse::inputLayout() {
    using namespace burstAirInputs;
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    const auto base = table(profiles->active, false);
    if (!base) return fail(base.error());
    const int slotCount = static_cast<int>(base->second.records.size());
    // No slots is not an error: the result is a success that holds no layout, and setInput refuses
    // every set in that case.
    if (slotCount == 0) return std::optional<InputLayout>();

    InputLayout::Fields fields;
    for (int j = 1; j <= profiles->count; ++j)
        fields.sets.push_back(InputSet{.id = j, .kind = InputSet::Kind::profile, .ordinal = j});
    // With 5 profiles the base sets are 1 to 5 and the layers 17 to 21, each naming its profile as
    // parent. halfOf reverses this sum, so the profile count must never exceed layerOffset, or the
    // two id ranges would overlap.
    for (int j = 1; j <= profiles->count; ++j)
        fields.sets.push_back(InputSet{.id = j + layerOffset,
                                       .kind = InputSet::Kind::layer,
                                       .ordinal = 2,
                                       .label = "Easy-Shift",
                                       .parent = j});
    fields.activeSet = profiles->active + 1;
    fields.slots = numbers(slotCount);
    // Slots count from 0 and index the records directly, so the one-based list is shifted down in
    // place.
    for (int& slot : fields.slots)
        --slot;
    fields.editable = Swarm2::Button::editable();
    fields.editable.insert({InputAction::Kind::dpiHeld, InputAction::Kind::dpiStageHeld,
                            InputAction::Kind::wheelHeld, InputAction::Kind::systemControl});
    if (const Model* known = model()) {
        const auto& labels = known->labels.value;
        // Stops at the shorter of the two lists, so slots beyond the model's labels get none here.
        for (int i = 0; i < slotCount && i < static_cast<int>(labels.size()); ++i)
            fields.labels[i] = SlotName{labels[static_cast<std::size_t>(i)]};
    }
    fields.choices = Swarm2::Button::choices();
    for (const InputAction& action : BurstAir::Buttons::ownChoices())
        fields.choices.push_back(action);
    fields.keys = InputLayout::commonKeys();
    fields.isAccessible = true;
    fields.isSoftware = false;
    fields.allowsModifiers = true;
    fields.heldDPI = Adjustable(1600, ClosedRange{50, 26000}, 50, Adjustable::Unit::level);
    return std::optional(InputLayout(std::move(fields)).offering(proven()).lockingPrimaryClick(0));
}

Result<InputTable> BurstAirMouse::inputTable(int set) {
    const auto [index, isLayer] = burstAirInputs::halfOf(set);
    const auto profiles = this->profiles();
    if (!profiles) return fail(profiles.error());
    // With 5 profiles, set 6 gives index 5 and set 0 gives -1; both are refused before a block is
    // read.
    if (index < 0 || index >= profiles->count) return fail(PeripheralError::invalidValue);
    const auto read = table(index, isLayer);
    if (!read) return fail(read.error());
    return InputTable{set, BurstAir::Buttons::entries(read->second)};
}

// Checks the entry against the layout and a plan, replaces one record in the chosen half, then
// joins both halves again and stores them in a single transaction.
Status BurstAirMouse::setInput(const InputEntry& entry, int set) {
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    // Only sets the layout lists pass, which also guarantees that halfOf gives an index within the
    // profile count.
    if (!*layout ||
        std::ranges::none_of((*layout)->sets(), [set](const InputSet& s) { return s.id == set; }))
        return fail(PeripheralError::invalidValue);
    const auto [index, isLayer] = burstAirInputs::halfOf(set);
    const auto read = table(index, isLayer);
    if (!read) return fail(read.error());
    const auto& [block, buttons] = *read;
    const std::vector<InputEntry> current = BurstAir::Buttons::entries(buttons);

    // The half's original assignments may always be put back, even where not offered.
    std::vector<InputEntry> keeping;
    // Without a stored original, or when its half cannot be parsed, the current assignments stand
    // in for it.
    if (const auto original = store().original("b" + std::to_string(index + 1))) {
        if (const auto kept = Swarm2::Buttons::fromBytes(
                BurstAir::Buttons::half(*original, isLayer), index, isLayer))
            keeping = BurstAir::Buttons::entries(*kept);
        else
            keeping = current;
    } else {
        keeping = current;
    }
    // What the mouse holds now is added in every case, so the list may contain the same entry
    // twice.
    keeping.insert(keeping.end(), current.begin(), current.end());

    const auto state = profileState();
    if (!state) return fail(state.error());
    const auto plan = (*layout)
                          ->guarded(true, *state)
                          .planned(entry, InputTable{set, current}, proven(), keeping);
    if (!plan) return fail(plan.error());
    // An entry the plan skipped as locked is reported as an error; otherwise the caller would take
    // it for a success.
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    // The slot indexes the records below, where a negative value cast to an unsigned size would
    // land far outside them.
    if (entry.slot < 0 || entry.slot >= static_cast<int>(buttons.records.size()))
        return fail(PeripheralError::invalidValue);
    // Built before the check for an empty plan, so an action that has no record is refused even
    // when the plan has nothing to write.
    const auto record = BurstAir::Buttons::record(entry.action, index);
    if (!record) return fail(PeripheralError::invalidValue);
    if (plan->writes.empty()) return ok();

    // Edits a copy, since the untouched records are needed for the comparison that follows.
    Swarm2::Buttons edited = buttons;
    edited.records[static_cast<std::size_t>(entry.slot)] = *record;
    // Two actions can lead to the same record; then nothing would change and no transaction is
    // started.
    if (edited.records == buttons.records) return ok();
    const Bytes half = edited.bytes();
    const Bytes other = BurstAir::Buttons::half(block, !isLayer);
    // The base half comes first whichever half was edited: a layer edit gives the other half then
    // the edited one, a base edit the edited half then the other.
    Bytes wanted = isLayer ? other : half;
    const Bytes& second = isLayer ? half : other;
    wanted.insert(wanted.end(), second.begin(), second.end());
    return store().transaction({buttonStep(index, std::move(wanted)).based(block)});
}

// Stores again what the mouse already holds, so the setting keeps its value. Settings not listed
// at the end are refused with nothing sent.
Status BurstAirMouse::rewrite(const Stored& setting) {
    // Writes a global block's first bytes again and checks they still read the same.
    auto again = [this](Block block, std::size_t count) -> Status {
        const auto first = link_->read(block, 0, 0);
        if (!first) return fail(first.error());
        if (const Status written =
                link_->write(block, 0, 0, ByteView(first->data(), std::min(count, first->size())));
            !written)
            return written;
        // The write has emptied the link's cache, so this read comes from the mouse even during a
        // pass. The whole block is compared, not only the bytes written.
        const auto second = link_->read(block, 0, 0);
        if (!second) return fail(second.error());
        return *second == *first ? ok() : fail(PeripheralError::unverified);
    };
    // The active profile's buttons block, when it is sound.
    auto activeButtons = [this]() -> Result<std::pair<int, Bytes>> {
        const auto profiles = this->profiles();
        if (!profiles) return fail(profiles.error());
        auto block = link_->read(Block::buttons, static_cast<std::uint8_t>(profiles->active), 0);
        if (!block) return fail(block.error());
        if (!BurstAir::Buttons::isSound(*block))
            return refusedUnsent(PeripheralError::notSupported);
        return std::pair(profiles->active, std::move(*block));
    };

    if (setting == Stored::pointer(PointerSetting::liftOff)) return again(Block::liftOff, 1);
    if (setting == Stored::power(PowerSetting::idle)) return again(Block::link, 2);
    if (setting == Stored::switches(SwitchSetting::debounce)) return again(Block::debounce, 1);
    if (setting == Stored::activeProfile) {
        // The buttons are read only as a check here: the active profile is not stored again unless
        // its block is sound.
        const auto active = activeButtons();
        if (!active) return fail(active.error());
        return again(Block::profile, 2);
    }
    if (setting == Stored::inputs) {
        const auto active = activeButtons();
        if (!active) return fail(active.error());
        // The same bytes serve as the wanted block and as the one it is based on.
        return store().transaction(
            {buttonStep(active->first, active->second).based(active->second)});
    }
    return refusedUnsent(PeripheralError::notSupported);
}

}  // namespace cobaltine::turtlebeach
