// The Kone II's button assignments. Set n (1 to 5) is profile n's twelve buttons, set n + 16 its
// Easy-Shift layer; only the active profile and its layer are edited, one record at a time,
// through the journaled one-step write of the profile's buttons block.
#include <algorithm>

#include "peripherals/input/InputLayout.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"
#include "turtle_beach_device/protocol/Kone2Button.h"

namespace cobaltine::turtlebeach {

namespace {

namespace kone2Inputs {

// Easy-Shift set ids are the profile's set id plus this.
constexpr int layerOffset = 16;

}  // namespace kone2Inputs

}  // namespace

// Base sets lose 1 and layer sets lose 17, so set 3 and set 19 both give index 2. No range is
// checked here: set 0 gives -1 and set 16, which counts as a base set, gives 15. A caller that
// indexes with the result has to test it first, as inputTable does.
int Kone2Mouse::profileOfSet(int set) {
    return set > kone2Inputs::layerOffset ? set - kone2Inputs::layerOffset - 1 : set - 1;
}

// Turns an action into the four bytes stored for one button. An empty result means the action has
// no record, which setInput and inputArchive both report as `invalidValue`.
std::optional<Swarm2::Button::Record> Kone2Mouse::buttonRecord(const InputAction& action,
                                                               int profile) {
    // A plain key has a record of its own here; a key with modifiers uses the shared codec.
    if (action.kind() == InputAction::Kind::key) {
        // The usage goes into the second byte, so usage 0x04 gives 00 04 00 06. A keystroke with a
        // modifier or with usage 0 falls through to the shared codec below.
        const auto stroke = action.parameter<InputAction::Keystroke>();
        if (stroke && stroke->modifiers == 0 && stroke->usage != 0)
            return Swarm2::Button::Record{0x00, stroke->usage, 0x00, 0x06};
    }
    return BurstAir::Buttons::record(action, profile);
}

Result<std::optional<InputLayout>> Kone2Mouse::inputLayout() {
    using kone2Inputs::layerOffset;
    std::map<int, SlotName> labels;
    if (const Model* known = model()) {
        labels = known->labels.value;
        // try_emplace leaves an existing label alone, so a deduced name only fills a slot that has
        // no confirmed one. For the Kone II that adds slots 3 and 4 to the ten confirmed slots.
        for (const auto& [slot, name] : known->deduced.value)
            labels.try_emplace(slot, name);
    }
    const auto index = active();
    if (!index) return fail(index.error());

    InputLayout::Fields fields;
    for (const int n : slots())
        fields.sets.push_back(InputSet{.id = n, .kind = InputSet::Kind::profile, .ordinal = n});
    for (const int n : slots()) {
        fields.sets.push_back(InputSet{.id = n + layerOffset,
                                       .kind = InputSet::Kind::layer,
                                       .ordinal = 2,
                                       .label = "Easy-Shift",
                                       .parent = n});
        fields.unlabeled.insert(n + layerOffset);
    }
    // The mouse counts profiles from 0 and sets count from 1, so index 2 becomes set 3. setInput
    // relies on this form when it checks that the edited profile is still the active one.
    fields.activeSet = *index + 1;
    for (int slot = 0; slot < Kone2::Buttons::slots; ++slot)
        fields.slots.push_back(slot);
    fields.editable = Kone2::Button::editable();
    fields.labels = std::move(labels);
    fields.choices = Kone2::Button::choices();
    fields.keys = InputLayout::commonKeys();
    fields.isAccessible = true;
    fields.isSoftware = false;
    fields.allowsModifiers = true;
    fields.heldDPI = Adjustable(1600, ClosedRange{50, 26000}, 50, Adjustable::Unit::level);
    return std::optional(
        InputLayout(std::move(fields)).offering(Kone2::Button::proven()).lockingPrimaryClick(0));
}

// The index test lets through sets 1 to 5 and 17 to 21 only: set 6 gives 5 and set 22 gives 5 as
// well, both out of range. A profile's buttons and its layer sit in the same block, so sets 3 and
// 19 read the same bytes and the flag passed to entries picks the half to decode.
Result<InputTable> Kone2Mouse::inputTable(int set) {
    const int index = profileOfSet(set);
    if (index < 0 || index >= Kone2::profileCount) return fail(PeripheralError::invalidValue);
    const auto block = contents(Kone2::Block::buttons, index);
    if (!block) return fail(block.error());
    if (!Kone2::isSound(*block, Kone2::Block::buttons, index))
        return fail(PeripheralError::invalidResponse);
    return InputTable{set, Kone2::Buttons::entries(*block, set > kone2Inputs::layerOffset)};
}

// A factory request succeeds with an empty optional, which tells the caller there is no such
// table. For any other kind the current table is read first, so a failing read fails the call even
// when an original is kept.
Result<std::optional<std::vector<InputEntry>>> Kone2Mouse::inputSnapshot(InputSnapshot kind,
                                                                        int set) {
    if (kind == InputSnapshot::factory) return std::optional<std::vector<InputEntry>>();
    const auto table = inputTable(set);
    if (!table) return fail(table.error());
    const int index = profileOfSet(set);
    // A kept original that fails its soundness is ignored: the current table stands for it.
    if (const auto kept = store().original("b" + std::to_string(index));
        kept && Kone2::isSound(*kept, Kone2::Block::buttons, index))
        return std::optional(Kone2::Buttons::entries(*kept, set > kone2Inputs::layerOffset));
    return std::optional(table->entries);
}

// Checks run from the set to the profile to the plan, and the block is edited only after all of
// them pass. Every early return therefore leaves the mouse's assignments as they were.
Status Kone2Mouse::setInput(const InputEntry& entry, int set) {
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    if (!*layout ||
        std::ranges::none_of((*layout)->sets(), [set](const InputSet& s) { return s.id == set; }))
        return fail(PeripheralError::invalidValue);
    const int index = profileOfSet(set);
    // The layer belongs to its profile here: with profile 3 active, sets 3 and 19 both pass, while
    // set 4 is refused as `stale`.
    if (!(*layout)->activeSet() || *(*layout)->activeSet() != index + 1)
        return fail(PeripheralError::stale);

    const auto table = inputTable(set);
    if (!table) return fail(table.error());
    const auto original = inputSnapshot(InputSnapshot::original, set);
    if (!original) return fail(original.error());
    std::vector<InputEntry> kept = original->value_or(std::vector<InputEntry>{});
    // The plan sees the original entries followed by the current ones. When no sound original is
    // kept, the snapshot is the current table, so the same entries appear twice.
    kept.insert(kept.end(), table->entries.begin(), table->entries.end());

    const auto profiles = profileState();
    if (!profiles) return fail(profiles.error());
    const auto plan = (*layout)->guarded(true, *profiles).planned(entry, *table,
                                                                 Kone2::Button::proven(), kept);
    if (!plan) return fail(plan.error());
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    // An empty plan means there is nothing to change, so the call succeeds without opening a
    // transaction.
    if (plan->writes.empty()) return ok();

    // The slot is used below to compute a byte offset. A negative one would wrap to a huge value
    // in the cast to size_t, so this test must stay ahead of it.
    if (entry.slot < 0 || entry.slot >= Kone2::Buttons::slots)
        return fail(PeripheralError::invalidValue);
    const auto record = buttonRecord(entry.action, index);
    if (!record) return fail(PeripheralError::invalidValue);
    const auto block = contents(Kone2::Block::buttons, index);
    if (!block) return fail(block.error());
    if (!Kone2::isSound(*block, Kone2::Block::buttons, index))
        return fail(PeripheralError::invalidResponse);
    Bytes wanted = *block;
    // Each record takes four bytes, so slot 5 starts 20 bytes after the first record of its half.
    // Only those four bytes are replaced, and the block is sealed after the copy because write
    // refuses wanted bytes that fail isSound.
    const std::size_t at = (set > kone2Inputs::layerOffset ? Kone2::Buttons::layerByte
                                                           : Kone2::Buttons::baseByte) +
                           4 * static_cast<std::size_t>(entry.slot);
    std::ranges::copy(*record, wanted.begin() + static_cast<std::ptrdiff_t>(at));
    return write(step(Kone2::Block::buttons, index, Kone2::sealed(wanted)).based(*block));
}

}  // namespace cobaltine::turtlebeach
