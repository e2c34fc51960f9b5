// The Kone Pro Air's profiles and button assignments: the five slots' profile state, activating,
// creating (a copy of the current profile at the end of the run) and deleting (the last one),
// the button layout with one Easy-Shift layer per profile, and the "CBT" assignment archive.
#include <algorithm>
#include <array>
#include <ranges>

#include "peripherals/input/InputCatalog.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/KoneButton.h"

namespace cobaltine::turtlebeach {

namespace {

namespace koneAirInputs {

// An archive is a four-byte header, these three bytes and the version, then five bytes per
// assignment: slot, code and a three-byte entry. Eight assignments make 4 + 8 * 5 = 44 bytes.
// inputArchive() writes this layout and inputEntries() reads it, so the two must change together.
constexpr std::array<std::uint8_t, 3> archiveMagic{0x43, 0x42, 0x54};  // "CBT"
constexpr std::uint8_t archiveVersion = 1;
constexpr std::size_t archiveHeader = 4;
constexpr std::size_t archiveRecord = 5;

// An id up to layerOffset is the profile's own number; a higher one is that profile's layer, so
// layerOffset + 3 gives 3. The result is not range-checked here; inputTable() does that.
int profileOf(int set) {
    return set > TurtleBeachMouse::layerOffset ? set - TurtleBeachMouse::layerOffset : set;
}

// The comparison is strict, as in profileOf(): layer ids start at layerOffset + 1 because profile
// numbers start at 1.
bool isLayer(int set) {
    return set > TurtleBeachMouse::layerOffset;
}

// Looks at the unshifted layer only. An empty button list counts as no left click, so activate()
// refuses such a record too.
bool clicksLeft(const Kone::Profile& record) {
    const auto buttons = record.buttons(false);
    return !buttons.empty() && buttons[0].action == InputAction::mouse(MouseButton::left);
}

}  // namespace koneAirInputs

}  // namespace

// An active number missing from the table's used slots gives an empty state, not an error; callers
// such as inputLayout() then offer nothing.
Result<std::optional<ProfileState>> TurtleBeachMouse::profileState() {
    const auto now = current();
    if (!now) return fail(now.error());
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const std::vector<int> numbers = used(*entries);
    const int present = now->sensor.bytes[0];
    if (std::ranges::find(numbers, present) == numbers.end()) return std::optional<ProfileState>();
    std::vector<int> creatable;
    const int next = static_cast<int>(numbers.size()) + 1;
    // Only the slot right after an unbroken run can be created. With 1, 2, 3 stored, next is 4 and
    // is offered; with 1 and 3, next is 3 but the run should read 1, 2, so nothing is offered.
    const bool gapless = std::ranges::equal(numbers, std::views::iota(1, next));
    if (gapless && next <= slotCount) creatable.push_back(next);
    std::vector<int> deletable;
    // back() needs a non-empty list, which the successful search for the active number has proved.
    // The last slot is not deletable while it is the active one.
    if (numbers.back() != present) deletable.push_back(numbers.back());
    return std::optional(ProfileState{
        .active = present,
        .stored = numbers,
        .slots = {1, 2, 3, 4, 5},
        .selectable = numbers,
        .creatable = creatable,
        .deletable = deletable,
        .confirmsActivation = false,
        .standard = std::nullopt,
        .isLimitKnown = true,
    });
}

// Only a used slot can be activated, and naming the active one succeeds without sending anything.
// That test stands before stored(), so no record is read for a request that changes nothing.
Status TurtleBeachMouse::activateProfile(int number) {
    const auto now = current();
    if (!now) return fail(now.error());
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const std::vector<int> numbers = used(*entries);
    if (std::ranges::find(numbers, number) == numbers.end())
        return fail(PeripheralError::invalidValue);
    if (number == now->sensor.bytes[0]) return ok();
    const auto record = stored(number, *entries);
    if (!record) return fail(record.error());
    return activate(*record);
}

// Refuses a record whose first button is not a left click before anything is sent, so the mouse is
// not switched to a profile without its primary click there.
Status TurtleBeachMouse::activate(const Kone::Profile& record) {
    if (!koneAirInputs::clicksLeft(record)) return fail(PeripheralError::notSupported);
    const int number = record.number();
    const auto request = Kone::Request::activate(number);
    if (!request) return fail(PeripheralError::invalidValue);
    if (auto done = link_.attempt(*request); !done) return fail(done.error());
    // home_ carries the new number while point() runs and is cleared only once that succeeds. If
    // point() fails, the number stays in home_ and the error is returned.
    home_ = number;
    if (const Status there = point(number); !there) return there;
    home_.reset();
    return ok();
}

// The active record is the template, so the new profile starts with its settings and buttons. Only
// the number differs.
Status TurtleBeachMouse::createProfile(int number) {
    const auto template_ = active();
    if (!template_) return fail(template_.error());
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const std::vector<int> numbers = used(*entries);
    const int next = static_cast<int>(numbers.size()) + 1;
    // The same rule as in profileState(), checked again on a fresh table: with 1 and 2 stored only
    // 3 is accepted, and a gap or a full table refuses every number.
    if (number != next || next > slotCount ||
        !std::ranges::equal(numbers, std::views::iota(1, next)))
        return fail(PeripheralError::invalidValue);
    Kone::Profile made = *template_;
    // The copy still carries the active profile's number; it must name its own slot before its
    // bytes are written there.
    made.setNumber(static_cast<std::uint8_t>(number));
    return write(step(number, made.bytes(), std::nullopt));
}

// Only the last used slot goes, and not while it is active, so a run without gaps stays without
// gaps and createProfile() can go on from it.
Status TurtleBeachMouse::deleteProfile(int number) {
    const auto now = current();
    if (!now) return fail(now.error());
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const std::vector<int> numbers = used(*entries);
    const int present = now->sensor.bytes[0];
    if (numbers.empty() || number != numbers.back() || number == present ||
        std::ranges::find(numbers, present) == numbers.end())
        return fail(PeripheralError::invalidValue);
    // Deleting writes a zeroed table entry instead of a whole record. A slot counts as stored in
    // restoration() only where its entry begins with 1.
    return write(step(number, Bytes(Kone::Profile::entryLength, 0), std::nullopt));
}

// Built from profileState(), so without a known active profile there is no layout. Every stored
// profile yields two sets, its own and its layer, but activeSet names the profile's own.
Result<std::optional<InputLayout>> TurtleBeachMouse::inputLayout() {
    const auto state = profileState();
    if (!state) return fail(state.error());
    if (!*state) return std::optional<InputLayout>();
    InputLayout::Fields fields;
    for (const int number : (*state)->stored)
        fields.sets.push_back(
            InputSet{.id = number, .kind = InputSet::Kind::profile, .ordinal = number});
    for (const int number : (*state)->stored)
        fields.sets.push_back(InputSet{.id = number + layerOffset,
                                       .kind = InputSet::Kind::layer,
                                       .ordinal = 2,
                                       .label = "Easy-Shift",
                                       .parent = number});
    fields.activeSet = (*state)->active;
    fields.slots = {0, 1, 2, 3, 4, 5, 6, 7};
    fields.editable = Kone::Button::editable();
    // For an unknown model the slots simply go without labels; the rest of the layout does not
    // depend on it.
    if (const Model* known = model()) {
        const auto& labels = known->labels.value;
        for (std::size_t i = 0; i < labels.size(); ++i)
            fields.labels[static_cast<int>(i)] = SlotName{labels[i]};
    }
    fields.choices = Kone::Button::choices();
    for (const InputAction& action : InputCatalog::media())
        fields.choices.push_back(action);
    fields.keys = InputLayout::commonKeys();
    fields.isAccessible = true;
    fields.isSoftware = false;
    fields.allowsModifiers = true;
    fields.heldDPI = Adjustable(200, ClosedRange{100, 19000}, 50, Adjustable::Unit::level);
    return std::optional(
        InputLayout(std::move(fields)).offering(Kone::Button::proven()).lockingPrimaryClick(0));
}

// Both sets of a profile come from one record; the id only picks which layer's buttons are taken.
// The returned table keeps the id as given, not the profile number.
Result<InputTable> TurtleBeachMouse::inputTable(int set) {
    const int number = koneAirInputs::profileOf(set);
    if (number < 1 || number > slotCount) return fail(PeripheralError::invalidValue);
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const auto record = stored(number, *entries);
    if (!record) return fail(record.error());
    return InputTable{set, record->buttons(koneAirInputs::isLayer(set))};
}

// There is no factory snapshot. The original is looked up under the key "p" plus the profile
// number, so a profile and its layer share one copy. Where none is kept, or it does not parse as a
// full record, the present entries stand in.
Result<std::optional<std::vector<InputEntry>>> TurtleBeachMouse::inputSnapshot(InputSnapshot which,
                                                                               int set) {
    if (which == InputSnapshot::factory) return std::optional<std::vector<InputEntry>>();
    const auto present = inputTable(set);
    if (!present) return fail(present.error());
    auto unit = copies();
    if (!unit) return fail(unit.error());
    const auto original = unit->original("p" + std::to_string(koneAirInputs::profileOf(set)));
    if (original) {
        if (const auto record = Kone::Profile::make(*original))
            return std::optional(record->buttons(koneAirInputs::isLayer(set)));
    }
    return std::optional(present->entries);
}

// Accepts only ids that the layout lists, and only for the active profile or its layer; another
// stored profile gives stale, since change() edits the active record.
Status TurtleBeachMouse::setInput(const InputEntry& entry, int set) {
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    if (!*layout ||
        std::ranges::none_of((*layout)->sets(), [set](const InputSet& s) { return s.id == set; }))
        return fail(PeripheralError::invalidValue);
    const int number = koneAirInputs::profileOf(set);
    const auto activeSet = (*layout)->activeSet();
    if (!activeSet || number != *activeSet) return fail(PeripheralError::stale);
    const auto present = inputTable(set);
    if (!present) return fail(present.error());
    std::vector<InputEntry> keeping;
    const auto original = inputSnapshot(InputSnapshot::original, set);
    if (original && *original) keeping = **original;
    // The plan gets the original assignments first and the present ones after them. A failed read
    // of the originals is not fatal: the present ones alone are used.
    keeping.insert(keeping.end(), present->entries.begin(), present->entries.end());
    const auto state = profileState();
    if (!state) return fail(state.error());
    const auto plan =
        (*layout)->guarded(true, *state).planned(entry, *present, Kone::Button::proven(), keeping);
    if (!plan) return fail(plan.error());
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    if (plan->writes.empty()) return ok();
    return change([&entry, set, number](Kone::Profile& record) -> Status {
        // The checks above ran on earlier reads. Comparing the number again keeps the edit from
        // landing in another profile if the mouse has switched since.
        if (record.number() != number) return fail(PeripheralError::stale);
        if (!record.assign(entry.action, entry.slot, koneAirInputs::isLayer(set)))
            return fail(PeripheralError::invalidValue);
        return ok();
    });
}

Result<Bytes> TurtleBeachMouse::inputArchive(const std::vector<InputEntry>& entries, int set) {
    using namespace koneAirInputs;
    Bytes archive(archiveMagic.begin(), archiveMagic.end());
    archive.push_back(archiveVersion);
    for (const InputEntry& entry : entries) {
        if (entry.slot < 0 || entry.slot > 7) return fail(PeripheralError::invalidValue);
        // An action without a Kone binding fails the whole archive, so none is dropped silently.
        // The profile number takes part in the binding, hence the set id.
        const auto binding = Kone::Button::binding(entry.action, profileOf(set));
        if (!binding) return fail(PeripheralError::invalidValue);
        archive.push_back(static_cast<std::uint8_t>(entry.slot));
        archive.push_back(binding->code);
        // A binding without an entry is written as zeros, which keeps every record at five bytes.
        const Kone::Button::Entry bytes = binding->entry.value_or(Kone::Button::Entry{});
        archive.insert(archive.end(), bytes.begin(), bytes.end());
    }
    return archive;
}

Result<std::vector<InputEntry>> TurtleBeachMouse::inputEntries(const Bytes& archive, int set) {
    using namespace koneAirInputs;
    // The file is the user's: its form is checked whole before any record is read.
    if (archive.size() < archiveHeader ||
        !std::equal(archiveMagic.begin(), archiveMagic.end(), archive.begin()) ||
        (archive.size() - archiveHeader) % archiveRecord != 0)
        return fail(PeripheralError::invalidValue);
    // A well-formed archive of another version is told apart from a malformed one: notSupported
    // here, invalidValue above.
    if (archive[3] != archiveVersion) return fail(PeripheralError::notSupported);
    std::vector<InputEntry> entries;
    for (std::size_t at = archiveHeader; at < archive.size(); at += archiveRecord) {
        const int slot = archive[at];
        const ByteView entry(archive.data() + at + 2, 3);
        // The mask keeps the slot given to action() within 0 to 7 while the entry keeps the raw
        // byte. A slot byte of 9 is decoded as 1, then refused by the range check after the loop.
        entries.push_back(InputEntry{slot, Kone::Button::action(archive[at + 1], entry, slot & 7,
                                                                profileOf(set), isLayer(set))});
    }
    if (std::ranges::any_of(entries, [](const InputEntry& e) { return e.slot > 7; }))
        return fail(PeripheralError::invalidValue);
    return entries;
}

}  // namespace cobaltine::turtlebeach
