// The rewrite of one input slot of a stored profile: a new action, the slot's own function or
// nothing at all, or the slot's original put back, committed as one journaled file change of the
// profile's action, assignments and keys files.
#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace {

// The profile file offset that names the assignments file.
constexpr std::size_t remapAssignmentsOffset = 6;
constexpr std::uint8_t remapOwnFunctionBit = 0x01;

// The slot's record; a later record of the slot stands, as when the inputs are read.
std::optional<BragiAssignment> remapRecordOf(int slot, ByteView assignments) {
    std::optional<BragiAssignment> found;
    for (auto& record : BragiProfile::assignments(assignments))
        if (record.slot == slot) found = std::move(record);
    return found;
}

// What one of the three cases decides: the slot's new record and keys byte, the action file
// written, and the action file no longer named.
struct RemapPlan {
    std::optional<BragiAssignment> record;
    std::optional<std::uint8_t> ownByte;
    std::optional<CorsairFileChange> action;
    std::optional<std::uint16_t> released;
};

}  // namespace

Status CorsairPeripheral::remap(int slot, const std::optional<InputAction>& action, int profile) {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return fail(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    auto found = inputs(profile);
    if (!found) return fail(found.error());
    if (!*found || !(*found)->keysFile) return fail(PeripheralError::notSupported);
    const BragiProfile::Inputs now = std::move(**found);
    if (profile < 0 || static_cast<std::size_t>(profile) >= unit.stored.files.size())
        return fail(PeripheralError::notSupported);
    auto own = ownKeys();
    if (!own) return fail(own.error());
    if (!now.assignmentsFile && !*own) return fail(PeripheralError::notSupported);
    const std::optional<BragiProfile::AssignmentFormat> ownFormat =
        *own ? (*own)->format : std::nullopt;
    const std::uint16_t keysFile = *now.keysFile;
    forget();

    auto written = link_->files<bool>([&](BragiLink::Files& files) -> Result<bool> {
        Tree tree(files);
        const Namer names = namer(unit.originals, unit.product, profile, unit.stored);
        const std::uint16_t profileFile = unit.stored.files[static_cast<std::size_t>(profile)];

        Bytes assignments;
        if (now.assignmentsFile) {
            auto read = files.read(*now.assignmentsFile);
            if (!read) return fail(read.error());
            assignments = std::move(*read);
        } else if (ownFormat) {
            assignments = ownFormat->empty();
        }
        const auto format = BragiProfile::AssignmentFormat::of(assignments);
        if (!format) return fail(PeripheralError::notSupported);
        auto keys = files.read(keysFile);
        if (!keys) return fail(keys.error());
        const std::optional<BragiAssignment> old = remapRecordOf(slot, assignments);
        auto known = tree.known();
        if (!known) return fail(known.error());
        std::set<std::uint16_t> used = (*known)->all();
        const auto profileOriginal = unit.originals.original(names(profileFile));
        const bool hadNone =
            profileOriginal && !BragiProfile::partsOf(*profileOriginal).assignments;
        const std::size_t keysAt = static_cast<std::size_t>(std::max(slot, 0)) + 2;

        // The originals an assignment change must find kept, even for files it leaves alone or
        // creates.
        const auto keepOriginals = [&]() -> Status {
            if (!now.assignmentsFile) {
                if (auto kept = keep(profileFile, names(profileFile), unit.originals, files); !kept)
                    return kept;
            } else if (!hadNone) {
                if (auto kept = keep(*now.assignmentsFile, names(*now.assignmentsFile),
                                     unit.originals, files);
                    !kept)
                    return kept;
            }
            return keep(keysFile, names(keysFile), unit.originals, files);
        };

        RemapPlan plan;
        std::vector<std::uint16_t> created;
        const bool ownsFunction = action && (action->kind() == InputAction::Kind::native ||
                                             action->kind() == InputAction::Kind::disabled);
        if (ownsFunction) {
            if (slot < 0 || keysAt >= keys->size()) return fail(PeripheralError::invalidValue);
            if (auto kept = keepOriginals(); !kept) return fail(kept.error());
            plan.record = format->clearing(old);
            const std::uint8_t byte = (*keys)[keysAt];
            plan.ownByte = action->kind() == InputAction::Kind::native
                               ? static_cast<std::uint8_t>(byte | remapOwnFunctionBit)
                               : static_cast<std::uint8_t>(byte & ~remapOwnFunctionBit);
            if (old && old->action) plan.released = old->action;
        } else if (action) {
            auto body = BragiProfile::file(*action);
            if (!body) return fail(PeripheralError::invalidValue);
            if (auto kept = keepOriginals(); !kept) return fail(kept.error());
            // An action file that another slot or profile names too is left to them: the slot
            // gets a file of its own instead of changing theirs.
            if (old && old->action && (*known)->count(*old->action) <= 1) {
                const std::uint16_t id = *old->action;
                plan.action =
                    Change::edit(id, names(id), std::move(*body), BragiProfile::Kind::action);
                plan.record = format->version() == BragiProfile::AssignmentFormat::Version::v3
                                  ? format->assigning(id, *action, slot, old)
                                  : *old;
            } else {
                auto free = files.unused(firstNewFile, used);
                if (!free) return fail(free.error());
                used.insert(*free);
                created.push_back(*free);
                plan.action = Change::edit(*free, Change::createdRegion(*free), std::move(*body),
                                           BragiProfile::Kind::action, true);
                plan.record = format->assigning(*free, *action, slot, old);
            }
        } else {
            Bytes originalAssignments;
            if (!hadNone) {
                if (!now.assignmentsFile) return false;
                auto kept = unit.originals.original(names(*now.assignmentsFile));
                if (!kept) return false;
                originalAssignments = std::move(*kept);
            }
            const auto originalKeys = unit.originals.original(names(keysFile));
            if (!originalKeys || originalKeys->size() != keys->size()) return false;
            plan.record = remapRecordOf(slot, originalAssignments);
            if (slot >= 0 && keysAt < originalKeys->size()) plan.ownByte = (*originalKeys)[keysAt];
            const std::optional<std::uint16_t> back =
                plan.record ? plan.record->action : std::nullopt;
            if (back)
                if (auto body = unit.originals.original(names(*back))) {
                    // A kept original written back; it recreates a file that a remap to the
                    // slot's own function or to nothing deleted.
                    plan.action = Change::edit(*back, names(*back), std::move(*body),
                                               BragiProfile::Kind::action);
                    plan.action->restores = true;
                }
            if (old && old->action && back != old->action) plan.released = old->action;
        }

        auto newKeys = BragiProfile::keys(*keys, slot, plan.ownByte);
        if (!newKeys) return fail(PeripheralError::invalidValue);
        const Bytes newAssignments = BragiProfile::assignments(assignments, slot, plan.record);

        std::vector<Change> assignmentChanges;
        if (now.assignmentsFile) {
            assignmentChanges.push_back(Change::edit(*now.assignmentsFile,
                                                     names(*now.assignmentsFile), newAssignments,
                                                     BragiProfile::Kind::assignments));
        } else if (newAssignments != assignments) {
            auto free = files.unused(firstNewFile, used);
            if (!free) return fail(free.error());
            used.insert(*free);
            created.push_back(*free);
            assignmentChanges.push_back(Change::edit(*free, Change::createdRegion(*free),
                                                     newAssignments,
                                                     BragiProfile::Kind::assignments, true));
            auto profileBytes = files.read(profileFile);
            if (!profileBytes) return fail(profileBytes.error());
            assignmentChanges.push_back(
                Change::edit(profileFile, names(profileFile),
                             BragiProfile::linking(*free, remapAssignmentsOffset, *profileBytes),
                             BragiProfile::Kind::profile));
        }
        const Change keysChange =
            Change::edit(keysFile, names(keysFile), *newKeys, BragiProfile::Kind::keys);

        // A slot is handed back to its own function before its assignment goes, and taken from
        // it only once the new action and assignments are written.
        std::vector<Change> changes;
        const bool doesOwnFunction =
            slot >= 0 && keysAt < newKeys->size() && ((*newKeys)[keysAt] & remapOwnFunctionBit);
        if (doesOwnFunction) changes.push_back(keysChange);
        if (plan.action) changes.push_back(*plan.action);
        changes.insert(changes.end(), assignmentChanges.begin(), assignmentChanges.end());
        if (!doesOwnFunction) changes.push_back(keysChange);
        // Only the program's own files can be deleted; a device's own action file stays unnamed.
        const bool deletesReleased = plan.released && BragiLink::isOwn(*plan.released);
        if (deletesReleased)
            changes.push_back(Change::edit(*plan.released, names(*plan.released), Bytes{},
                                           BragiProfile::Kind::action));
        // The files the write creates are recorded before it begins, so that a write cut and
        // completed by journal recovery leaves them recorded as a finished one does (recovery
        // takes them out where it undoes the write); a write undone whole takes them out here.
        note(unit.originals, created, {});
        if (auto committed = commit(changes, tree, unit.originals, files); !committed) {
            if (std::holds_alternative<Journal::None>(PersistentStore(unit.originals).state()))
                note(unit.originals, {}, created);
            return fail(committed.error());
        }
        if (deletesReleased) note(unit.originals, {}, {*plan.released});
        return true;
    });
    if (!written) return fail(written.error());
    return ok();
}

Status CorsairPeripheral::setInput(const InputEntry& entry, int set) {
    const auto admitted = [this, set]() -> Result<InputLayout> {
        auto layout = inputLayout();
        if (!layout) return fail(layout.error());
        if (!*layout) return fail(PeripheralError::invalidValue);
        if (std::ranges::none_of((*layout)->sets(),
                                 [set](const InputSet& s) { return s.id == set; }))
            return fail(PeripheralError::invalidValue);
        if (!(*layout)->activeSet() || *(*layout)->activeSet() != set)
            return fail(PeripheralError::stale);
        return std::move(**layout);
    };
    // Refused from what the window shows, with nothing read; otherwise the entry is planned
    // against the profile as the device holds it now.
    if (auto shown = admitted(); !shown) return fail(shown.error());
    const Hold hold(*this);
    auto layout = admitted();
    if (!layout) return fail(layout.error());
    const InputLayout& shape = *layout;

    auto originals = originalEntries(set);
    if (!originals) return fail(originals.error());
    auto table = inputTable(set);
    if (!table) return fail(table.error());
    auto profiles = profileState();
    if (!profiles) return fail(profiles.error());
    std::vector<InputEntry> keeping = *originals;
    keeping.insert(keeping.end(), table->entries.begin(), table->entries.end());
    const auto plan = shape.guarded(!shape.arrangement().has_value(), *profiles)
                          .planned(entry, *table, BragiProfile::proven(), keeping);
    if (!plan) return fail(plan.error());
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    if (plan->writes.empty()) return ok();

    // Putting an original back restores the slot, its own action file included.
    const bool isOriginal = std::ranges::find(*originals, entry) != originals->end();
    return remap(entry.slot, isOriginal ? std::nullopt : std::optional(entry.action), set - 1);
}

}  // namespace cobaltine::corsair
