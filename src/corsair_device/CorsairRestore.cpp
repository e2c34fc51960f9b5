// The restore of originals of CorsairPeripheral: whether the panel may offer it, the plan that
// puts every kept original of the profile set back (re-creating and removing whole profiles when
// the list changed), and the restore itself, one journaled transaction of any size that also
// makes the device run the profile the restore ends on.
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"
#include "peripherals/policies/RestoreOffer.h"

namespace cobaltine::corsair {

namespace corsairrestore {

using Change = CorsairPeripheral::Change;
using Kind = BragiProfile::Kind;

// The region of a file of the profile at `slot` of the list being restored.
std::string slotRegion(std::size_t slot, std::uint16_t id) {
    if (id == BragiProfile::listFile) return std::string(CorsairPeripheral::listRegion);
    return fmt::format("{}-{:x}", slot, id);
}

// A plain change of a file; empty bytes delete it.
Change rewriting(std::uint16_t id, std::string region, Bytes wanted, Kind kind) {
    return Change{.id = id,
                  .region = std::move(region),
                  .wanted = std::move(wanted),
                  .kind = kind,
                  .isNew = false,
                  .restores = false,
                  .releasing = Change::Release::reference()};
}

// A kept original written back; a file that is missing is created again.
Change restoring(std::uint16_t id, std::string region, Bytes original, Kind kind, bool isNew) {
    Change change = rewriting(id, std::move(region), std::move(original), kind);
    change.isNew = isNew;
    change.restores = true;
    return change;
}

bool contains(const std::vector<std::uint16_t>& ids, std::uint16_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A plan names each file once: files that profiles share (an effect, an action, a lights file)
// come up once per profile, under each profile's region. A file some change writes content to
// is still needed, so its first such change stays and its deletions go; a file only deleted
// keeps its first deletion.
std::vector<Change> onceEach(const std::vector<Change>& plan) {
    std::map<std::uint16_t, std::size_t> chosen;
    for (std::size_t at = 0; at < plan.size(); ++at) {
        const auto [found, isFirst] = chosen.try_emplace(plan[at].id, at);
        if (!isFirst && plan[found->second].deletes() && !plan[at].deletes()) found->second = at;
    }
    std::vector<Change> once;
    for (std::size_t at = 0; at < plan.size(); ++at)
        if (chosen.at(plan[at].id) == at) once.push_back(plan[at]);
    return once;
}

// Where a restore changes the list, the device ends on the profile it ran where the restored list
// holds it, else on the first. The activation is a step of the restore's own transaction, so its
// journal lives until the device runs that profile and recovery ends it on one side: the finished
// restore's profile, or the one it ran before. A restore that shortens the list past the position
// in use would leave the device on a position its list no longer names from the list's write on
// (and, cut there, without a profile by which to find its journal): there the activation, at a
// position both lists name, comes before any file; otherwise it comes after the last one. None
// where the position in use stays.
struct Activation {
    Step step;
    bool comesFirst = false;
};

Result<std::optional<Activation>> activation(const CorsairPeripheral::Copies& unit,
                                             const std::vector<Change>& plan,
                                             BragiLink::Files& files) {
    const auto list = std::find_if(plan.begin(), plan.end(), [](const Change& change) {
        return change.id == BragiProfile::listFile;
    });
    if (list == plan.end()) return std::optional<Activation>{};
    const std::vector<std::uint16_t> target = BragiProfile::profileFiles(list->wanted);
    const auto index = static_cast<std::size_t>(unit.stored.index);
    if (target.empty() || index >= unit.stored.files.size()) return std::optional<Activation>{};
    const auto found = std::find(target.begin(), target.end(), unit.stored.files[index]);
    const auto position =
        static_cast<std::size_t>(found == target.end() ? 0 : found - target.begin());
    if (position == index) return std::optional<Activation>{};
    if (position > 0xFF) return fail(PeripheralError::invalidValue);
    auto step =
        CorsairPropertyStep::step(CorsairPropertyStep::region(Bragi::Property::activeProfile),
                                  Bytes{static_cast<std::uint8_t>(position)}, files);
    if (!step) return fail(PeripheralError::invalidValue);
    return std::optional(
        Activation{.step = std::move(*step), .comesFirst = index >= target.size()});
}

}  // namespace corsairrestore

Result<bool> CorsairPeripheral::canRestore() {
    if (!store_) return false;
    auto row = model();
    if (!row) return fail(row.error());
    if (product_ && !*product_) return false;
    auto mode = link_->number(Bragi::Property::mode, Bragi::Target::peripheral, 1);
    if (!mode) return fail(mode.error());
    if (!*mode || **mode != 1) return false;
    auto stored = storedProfile();
    if (!stored) {
        if (isUnreachable(stored.error())) return fail(stored.error());
        return false;
    }
    if (!*stored) return false;
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    return differs_;
}

Status CorsairPeripheral::restoreOriginal() {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return fail(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    if (!kept(unit.originals, unit.product, unit.stored))
        return fail(PeripheralError::notSupported);
    // Beside a journal that recovery is still to end, the transaction would refuse; nothing is
    // written.
    if (!std::holds_alternative<Journal::None>(PersistentStore(unit.originals).state()))
        return fail(PeripheralError::damaged);
    forget();
    auto restored = link_->files<bool>(
        [&](BragiLink::Files& files) -> Result<bool> {
            auto changes = restoration(unit.originals, unit.product, unit.stored, files);
            if (!changes) return fail(changes.error());
            Tree edit(files);
            auto steps = CorsairPeripheral::steps(*changes, edit, files);
            if (!steps) return fail(steps.error());
            auto activated = corsairrestore::activation(unit, *changes, files);
            if (!activated) return fail(activated.error());
            if (*activated)
                steps->insert((*activated)->comesFirst ? steps->begin() : steps->end(),
                              std::move((*activated)->step));
            // Every file the program ever changed may come back: the transaction takes as many
            // steps as the plan holds, and its journal as many files as it needs, so the restore
            // stays all-or-nothing however many files it puts back.
            if (!steps->empty())
                if (auto committed = PersistentStore(unit.originals)
                                         .transaction(*steps, PersistentStore::Bound::unbounded);
                    !committed)
                    return fail(committed.error());
            std::vector<std::uint16_t> gone;
            for (const Change& change : *changes)
                if (change.deletes()) gone.push_back(change.id);
            note(unit.originals, {}, gone);
            // An empty file a creation cut as it began left holds nothing to journal; it goes
            // once the restore's own writes are done.
            auto left =
                leftOver(unit.originals, [&files](std::uint16_t id) { return files.present(id); });
            if (!left && left.error() != PeripheralError::notSupported) return fail(left.error());
            for (const LeftOver& file : left.value_or(std::vector<LeftOver>{}))
                if (file.isEmpty)
                    if (auto discarded = files.discard(file.id); !discarded)
                        return fail(discarded.error());
            return true;
        },
        // Unbounded, as journal recovery is: a restore reads every file it puts back before its
        // first write, so a bound would refuse the restore of many changed files outright.
        // It reads only files the profile list reaches and files it puts back.
        BragiLink::Counting::uncounted);
    if (!restored) return fail(restored.error());
    return ok();
}

Result<std::vector<CorsairPeripheral::Change>> CorsairPeripheral::restoration(
    const UnitOriginals& originals, int product, const BragiProfile& stored,
    BragiLink::Files& files) {
    using Kind = BragiProfile::Kind;
    using corsairrestore::contains;
    using corsairrestore::restoring;
    using corsairrestore::rewriting;
    using corsairrestore::slotRegion;
    auto listBytes = files.read(BragiProfile::listFile);
    if (!listBytes) return fail(listBytes.error());
    const std::vector<std::uint16_t> current = BragiProfile::profileFiles(*listBytes);
    std::vector<std::uint16_t> target = current;
    std::vector<Change> recreated;
    std::vector<Change> relisted;
    std::vector<Change> removed;
    if (const auto keptList = originals.original(listRegion);
        keptList && *keptList != *listBytes) {
        target = BragiProfile::profileFiles(*keptList);
        for (std::size_t slot = 0; slot < target.size(); ++slot) {
            const std::uint16_t profile = target[slot];
            if (contains(current, profile)) continue;
            std::string region = slotRegion(slot, profile);
            auto original = originals.original(region);
            if (!original) return fail(PeripheralError::failure);
            Change change =
                rewriting(profile, std::move(region), std::move(*original), Kind::profile);
            change.isNew = true;
            recreated.push_back(std::move(change));
        }
        relisted.push_back(rewriting(BragiProfile::listFile,
                                     std::string(CorsairPeripheral::listRegion), *keptList,
                                     Kind::list));
        for (std::size_t position = 0; position < current.size(); ++position) {
            const std::uint16_t profile = current[position];
            if (contains(target, profile)) continue;
            auto bytes = files.read(profile);
            if (!bytes) return fail(bytes.error());
            auto parts = tree(*bytes, files);
            if (!parts) return fail(parts.error());
            Listing gone{{profile, Kind::profile}};
            gone.insert(gone.end(), parts->begin(), parts->end());
            const int index = static_cast<int>(position);
            const Namer name = namer(originals, product, index, stored);
            for (const auto& [id, kind] : gone) {
                Change change = rewriting(id, name(id), {}, kind);
                change.releasing = Change::Release::ofProfile(index);
                removed.push_back(std::move(change));
            }
        }
    }

    std::set<std::uint16_t> created;
    bool madeRead = false;
    std::vector<Change> plan = std::move(recreated);
    for (std::size_t slot = 0; slot < target.size(); ++slot) {
        const std::uint16_t profile = target[slot];
        const auto nameOf = [slot](std::uint16_t id) { return slotRegion(slot, id); };
        const auto orig = [&](std::uint16_t id) { return originals.original(nameOf(id)); };
        const bool isNew = !contains(current, profile);
        Bytes now;
        if (!isNew) {
            auto bytes = files.read(profile);
            if (!bytes) return fail(bytes.error());
            now = std::move(*bytes);
        }
        const auto profileOriginal = orig(profile);
        const BragiProfile::Parts parts =
            BragiProfile::partsOf(profileOriginal ? ByteView(*profileOriginal) : ByteView(now));

        if (parts.properties)
            if (auto kept = orig(*parts.properties))
                plan.push_back(restoring(*parts.properties, nameOf(*parts.properties),
                                         std::move(*kept), Kind::properties, isNew));

        if (parts.lights) {
            if (auto lights = orig(*parts.lights)) {
                const auto effects = BragiProfile::effectFiles(*lights);
                for (const std::uint16_t effect : effects)
                    if (auto kept = orig(effect))
                        plan.push_back(restoring(effect, nameOf(effect), std::move(*kept),
                                                 Kind::effect, false));
                plan.push_back(restoring(*parts.lights, nameOf(*parts.lights), std::move(*lights),
                                         Kind::lights, isNew));
                auto nowLights = files.read(*parts.lights);
                if (!nowLights) return fail(nowLights.error());
                for (const std::uint16_t effect : BragiProfile::effectFiles(*nowLights))
                    if (!contains(effects, effect))
                        plan.push_back(rewriting(effect, nameOf(effect), {}, Kind::effect));
            }
        }

        // The profile file, and what has to follow the assignment and key changes with it.
        std::vector<Change> tail;
        std::set<int> keptSlots;
        if (profileOriginal && !now.empty() && *profileOriginal != now) {
            Change restored =
                restoring(profile, nameOf(profile), *profileOriginal, Kind::profile, false);
            const auto nowAssignments = BragiProfile::partsOf(now).assignments;
            if (BragiProfile::partsOf(*profileOriginal).assignments || !nowAssignments) {
                tail.push_back(std::move(restored));
            } else {
                // An assignments file this program added to a profile that had none: what it
                // holds of its own actions goes, anything else keeps the file and the profile.
                if (!madeRead) {
                    created = made(originals);
                    madeRead = true;
                }
                const std::uint16_t added = *nowAssignments;
                auto assigned = files.read(added);
                if (!assigned) return fail(assigned.error());
                std::set<std::uint16_t> ownActions;
                for (const std::uint16_t action : BragiProfile::actions(*assigned))
                    if (created.contains(action)) ownActions.insert(action);
                Bytes left = BragiProfile::assignments(*assigned, ownActions);
                std::set<int> slots;
                for (const BragiAssignment& record : BragiProfile::assignments(left))
                    slots.insert(record.slot);
                if (created.contains(added) && slots.empty()) {
                    tail.push_back(std::move(restored));
                    tail.push_back(rewriting(added, nameOf(added), {}, Kind::assignments));
                } else {
                    keptSlots = std::move(slots);
                    if (left != *assigned)
                        tail.push_back(
                            rewriting(added, nameOf(added), std::move(left), Kind::assignments));
                }
                for (const std::uint16_t action : ownActions)
                    tail.push_back(rewriting(action, nameOf(action), {}, Kind::action));
            }
        }

        if (!parts.assignments) {
            if (parts.keys) {
                if (auto keys = orig(*parts.keys)) {
                    if (!keptSlots.empty()) {
                        // The slots whose assignments stay keep the key bytes they have now.
                        auto nowKeys = files.read(*parts.keys);
                        if (!nowKeys) return fail(nowKeys.error());
                        if (nowKeys->size() == keys->size())
                            for (const int slotOfKey : keptSlots) {
                                const auto at = static_cast<std::size_t>(slotOfKey) + 2;
                                if (slotOfKey >= 0 && at < keys->size())
                                    (*keys)[at] = (*nowKeys)[at];
                            }
                    }
                    plan.push_back(restoring(*parts.keys, nameOf(*parts.keys), std::move(*keys),
                                             Kind::keys, isNew));
                }
            }
        } else if (parts.keys) {
            const std::uint16_t assignments = *parts.assignments;
            auto keptAssignments = orig(assignments);
            auto keys = orig(*parts.keys);
            if (keptAssignments && keys) {
                const auto actions = BragiProfile::actions(*keptAssignments);
                for (const std::uint16_t action : actions)
                    if (auto kept = orig(action))
                        plan.push_back(restoring(action, nameOf(action), std::move(*kept),
                                                 Kind::action, false));
                plan.push_back(restoring(*parts.keys, nameOf(*parts.keys), std::move(*keys),
                                         Kind::keys, isNew));
                plan.push_back(restoring(assignments, nameOf(assignments),
                                         std::move(*keptAssignments), Kind::assignments, isNew));
                auto nowAssignments = files.read(assignments);
                if (!nowAssignments) return fail(nowAssignments.error());
                for (const std::uint16_t action : BragiProfile::actions(*nowAssignments))
                    if (!contains(actions, action))
                        plan.push_back(rewriting(action, nameOf(action), {}, Kind::action));
            }
        }

        plan.insert(plan.end(), tail.begin(), tail.end());
        for (const auto& [id, kind] : parts.travel())
            if (auto kept = orig(id))
                plan.push_back(restoring(id, nameOf(id), std::move(*kept), kind, isNew));
    }
    plan.insert(plan.end(), relisted.begin(), relisted.end());
    plan.insert(plan.end(), removed.begin(), removed.end());
    // What a write cut short left of files this program made goes too, once nothing listed
    // names it; an empty one is discarded once the restore is written.
    // A device whose files this program does not wholly follow shows none (notSupported).
    auto left = leftOver(originals, [&files](std::uint16_t id) { return files.present(id); });
    if (!left && left.error() != PeripheralError::notSupported) return fail(left.error());
    for (const LeftOver& file : left.value_or(std::vector<LeftOver>{})) {
        if (file.isEmpty) continue;
        Change change = rewriting(file.id, file.region, {}, file.kind);
        change.releasing = Change::Release::unlisted();
        plan.push_back(std::move(change));
    }

    // Kept originals come from disk: one that is not sound as its kind is never written, and
    // nothing is written when the plan holds one.
    for (const Change& change : plan)
        if (!change.deletes() && !BragiProfile::isSound(change.wanted, change.kind))
            return fail(PeripheralError::invalidValue);
    return corsairrestore::onceEach(plan);
}

}  // namespace cobaltine::corsair
