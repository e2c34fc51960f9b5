// The button assignments of a Logitech mouse: the layout of its onboard profiles, each profile's
// bindings as input entries, writes into the running profile's sector, the originals kept from
// before the first change, and the button file the user saves and opens.
#include <algorithm>

#include "logitech_device/LogitechMouse.h"
#include "logitech_device/protocol/OnboardButton.h"

namespace cobaltine::logitech {

namespace {

// Offset of slot 0's binding in a profile's bytes; slot n begins at 48 + 4n, so slot 3 begins at
// 60.
constexpr std::size_t buttonsAt = 48;
constexpr std::size_t bindingSize = 4;
// One slot byte, then the binding. A button file of two entries is therefore 4 + 2 * 5 = 14 bytes
// long.
constexpr std::size_t recordSize = 1 + bindingSize;
constexpr std::array<std::uint8_t, 3> buttonFileMagic{'C', 'B', 'L'};
constexpr std::uint8_t buttonFileVersion = 1;
constexpr std::size_t buttonFileHeader = 4;

}  // namespace

// The names are worked out once and kept in names_. A transport, timeout or asleep error is
// returned with nothing kept, so a later call tries again; after another error the names are made
// without factory bindings, and that result is kept.
Result<std::map<int, SlotName>> LogitechMouse::buttonNames() {
    if (names_) return *names_;
    std::optional<std::vector<Bytes>> factoryBindings;
    if (factoryProfiles_ >= 1) {
        const auto bytes = sector(factory);
        if (!bytes) {
            const PeripheralError error = bytes.error();
            if (error == PeripheralError::transport || error == PeripheralError::timeout ||
                error == PeripheralError::asleep)
                return fail(error);
        } else if (*bytes) {
            factoryBindings = OnboardProfile::factoryButtons(**bytes, buttonCount_);
        }
    }
    names_ = OnboardButton::names(factoryBindings, buttonCount_);
    return *names_;
}

// Gives no layout, rather than an error, for a device that is not a mouse, has no active onboard
// profile or reports no buttons.
Result<std::optional<InputLayout>> LogitechMouse::inputLayout() {
    if (kind_ != PeripheralKind::mouse) return std::optional<InputLayout>();
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    if (!*active || buttonCount_ < 1) return std::optional<InputLayout>();
    // The second byte of the sector address serves as the profile number, and so as the id of the
    // set.
    const int running = (*active)->sector[1];
    const auto enabled = enabledProfiles();
    if (!enabled) return fail(enabled.error());
    std::vector<int> shown = *enabled;
    // The active set must be one of the sets shown. If profiles 1 and 2 are enabled but 3 is
    // running, only 3 is shown.
    if (std::ranges::find(shown, running) == shown.end()) shown = {running};
    const auto labels = buttonNames();
    if (!labels) return fail(labels.error());

    InputLayout::Fields fields;
    for (const int profile : shown)
        fields.sets.push_back(
            InputSet{.id = profile, .kind = InputSet::Kind::profile, .ordinal = profile});
    fields.activeSet = running;
    for (int slot = 0; slot < buttonCount_; ++slot)
        fields.slots.push_back(slot);
    fields.editable = OnboardButton::editable();
    fields.labels = *labels;
    fields.choices = OnboardButton::choices();
    fields.keys = InputLayout::commonKeys();
    fields.allowsModifiers = true;
    // Slot 0 is locked as the primary click, so an edit cannot leave the mouse without one.
    return std::optional(
        InputLayout(std::move(fields)).offering(OnboardButton::proven()).lockingPrimaryClick(0));
}

// Reads a profile from its sector, but only one the layout lists. Errors from the layout pass
// through unchanged; a failed read, an absent sector and contents that do not parse all come back
// as invalidResponse.
Result<OnboardProfile> LogitechMouse::stored(int profile) {
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    if (!*layout || std::ranges::none_of((*layout)->sets(), [profile](const InputSet& set) {
            return set.id == profile;
        }))
        return fail(PeripheralError::invalidValue);
    const auto bytes = sector(userSector(profile));
    if (!bytes) return fail(PeripheralError::invalidResponse);
    if (!*bytes) return fail(PeripheralError::invalidResponse);
    auto parsed = OnboardProfile::make(**bytes);
    if (!parsed) return fail(PeripheralError::invalidResponse);
    return std::move(*parsed);
}

std::vector<InputEntry> LogitechMouse::buttons(const OnboardProfile& profile) const {
    std::vector<InputEntry> entries;
    for (int slot = 0; slot < buttonCount_; ++slot)
        entries.push_back(InputEntry{slot, OnboardButton::action(profile.button(slot))});
    return entries;
}

Result<InputTable> LogitechMouse::inputTable(int set) {
    const auto profile = stored(set);
    if (!profile) return fail(profile.error());
    return InputTable{set, buttons(*profile)};
}

// Tells three cases apart: nothing kept (no profile, not damaged), a kept copy that parses, and a
// kept copy that does not (isDamaged). Callers must check isDamaged before they take a missing
// profile to mean that no original exists.
Result<LogitechMouse::KeptProfile> LogitechMouse::keptProfile(int profile) {
    auto unit = copies();
    if (!unit) return fail(unit.error());
    const auto kept = unit->original(part(userSector(profile)));
    if (!kept) return KeptProfile{};
    auto parsed = OnboardProfile::make(*kept);
    const bool isDamaged = !parsed;
    return KeptProfile{std::move(parsed), isDamaged};
}

Result<std::optional<std::vector<InputEntry>>> LogitechMouse::inputSnapshot(InputSnapshot which,
                                                                            int set) {
    // Factory assignments are not offered as a snapshot; this is an empty result, not an error.
    if (which == InputSnapshot::factory) return std::optional<std::vector<InputEntry>>();
    const auto current = stored(set);
    if (!current) return fail(current.error());
    const auto kept = keptProfile(set);
    if (!kept) return fail(kept.error());
    // A kept original that does not parse is not the current assignments: showing these as
    // the originals would make a restore that changes nothing look successful.
    if (kept->isDamaged) return fail(PeripheralError::damaged);
    // With no original kept, the current assignments stand in for it.
    return std::optional(buttons(kept->profile ? *kept->profile : *current));
}

// Changes one slot of the running profile: checks the set, plans the change against the layout's
// rules, patches four bytes in a copy of the contents, then writes and reloads the sector. The
// held profile is dropped first, so the checks do not rest on one left from an earlier call, and
// again on success.
Status LogitechMouse::setInput(const InputEntry& entry, int set) {
    profile_.reset();
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    const bool hasSet = *layout && std::ranges::any_of((*layout)->sets(), [set](const InputSet& s) {
        return s.id == set;
    });
    if (!hasSet || !*active) return fail(PeripheralError::invalidValue);
    // Only the running profile is written. A set that is listed but not active gives stale, while
    // an unlisted one gave invalidValue above.
    if ((*layout)->activeSet() != set) return fail(PeripheralError::stale);
    const ActiveProfile current = **active;

    const InputTable table{set, buttons(current.contents)};
    // The original's entries count only when it parses: a profile created on an erased sector
    // keeps an original that never does, and stays editable.
    const auto kept = keptProfile(set);
    if (!kept) return fail(kept.error());
    std::vector<InputEntry> keeping;
    if (kept->profile) keeping = buttons(*kept->profile);
    // The planner gets the original's entries first, then the current ones.
    keeping.insert(keeping.end(), table.entries.begin(), table.entries.end());

    const auto state = profileState();
    if (!state) return fail(state.error());
    const auto plan = (*layout)
                          ->guarded(true, *state)
                          .planned(entry, table, OnboardButton::proven(), keeping);
    if (!plan) return fail(plan.error());
    // A locked slot is reported as an error, since otherwise the caller would take the skipped
    // change for a success.
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    // The plan finds nothing to change, so the device is not written.
    if (plan->writes.empty()) {
        profile_.reset();
        return ok();
    }
    // The slot becomes a byte offset below, so it is bounded before button() and the copy use it.
    if (entry.slot < 0 || entry.slot >= OnboardProfile::maximumButtons)
        return fail(PeripheralError::invalidValue);

    // The slot's present binding, and the original one if it parsed, are passed to the encoder as
    // models for the new bytes.
    std::vector<Bytes> like{current.contents.button(entry.slot)};
    if (kept->profile) like.push_back(kept->profile->button(entry.slot));
    const auto binding = OnboardButton::bytes(entry.action, like, current.contents.reserved());
    if (!binding || binding->size() != bindingSize) return fail(PeripheralError::invalidValue);
    Bytes bytes = current.contents.bytes();
    // Overwrites just this slot's four bytes: slot 2 takes bytes 56 to 59.
    std::ranges::copy(*binding,
                      bytes.begin() + static_cast<std::ptrdiff_t>(
                                          buttonsAt + bindingSize * std::size_t(entry.slot)));
    // The changed contents are sealed anew and parsed again, so nothing is written that this code
    // could not read back as a profile.
    const auto rebuilt = OnboardProfile::make(
        OnboardProfile::sealed(ByteView(bytes).first(OnboardProfile::contentSize)));
    if (!rebuilt) return fail(PeripheralError::invalidValue);
    // Identical bytes need neither a write nor a reload.
    if (rebuilt->bytes() != current.contents.bytes()) {
        resent_.reset();
        // A damaged original (the erased sector a created profile was written over) is kept
        // as it is; the write itself still keeps it first.
        const Status written =
            put(rebuilt->bytes(), current.sector, current.contents.bytes(), kept->isDamaged);
        if (!written) return written;
        // An error from here on does not mean the sector is unchanged: the write has already
        // succeeded.
        const Status reloaded = reload(current.sector);
        if (!reloaded) return reloaded;
    }
    profile_.reset();
    return ok();
}

// Encodes the entries in the order given, after the magic and version; the set number is not used.
// One entry for slot 3 gives C, B, L, 1, 3 and four binding bytes, nine in all. One entry that
// cannot be encoded fails the whole archive.
Result<Bytes> LogitechMouse::inputArchive(const std::vector<InputEntry>& entries, int) {
    Bytes archive(buttonFileMagic.begin(), buttonFileMagic.end());
    archive.push_back(buttonFileVersion);
    for (const InputEntry& entry : entries) {
        if (entry.slot < 0 || entry.slot > 255) return fail(PeripheralError::invalidValue);
        // A file belongs to no profile, so the encoder gets no model bindings and a fixed 0xFF in
        // place of the profile's reserved value.
        const auto binding = OnboardButton::bytes(entry.action, {}, 0xFF);
        if (!binding || binding->size() != bindingSize) return fail(PeripheralError::invalidValue);
        archive.push_back(static_cast<std::uint8_t>(entry.slot));
        archive.insert(archive.end(), binding->begin(), binding->end());
    }
    return archive;
}

// Reverses inputArchive. The length is checked first, so the magic and version bytes can be read,
// and a partial last record is refused: 14 bytes hold two records, 15 are invalid. A file with
// only a header gives an empty list.
Result<std::vector<InputEntry>> LogitechMouse::inputEntries(const Bytes& archive, int) {
    if (archive.size() < buttonFileHeader ||
        !std::equal(buttonFileMagic.begin(), buttonFileMagic.end(), archive.begin()) ||
        (archive.size() - buttonFileHeader) % recordSize != 0)
        return fail(PeripheralError::invalidValue);
    // A file with the right shape but another version is notSupported, not invalid.
    if (archive[3] != buttonFileVersion) return fail(PeripheralError::notSupported);
    std::vector<InputEntry> entries;
    for (std::size_t at = buttonFileHeader; at < archive.size(); at += recordSize) {
        const int slot = archive[at];
        // A slot this mouse lacks rejects the whole file; with five buttons, slots 0 to 4 pass.
        if (slot >= buttonCount_) return fail(PeripheralError::invalidValue);
        entries.push_back(
            InputEntry{slot, OnboardButton::action(ByteView(archive).subspan(at + 1, bindingSize))});
    }
    return entries;
}

}  // namespace cobaltine::logitech
