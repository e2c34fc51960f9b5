// The write journal of CorsairPeripheral: its state, the roll-back of an interrupted file
// transaction, and setting a journal that cannot be rolled back aside.
#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/files/PersistentStore.h"

namespace cobaltine::corsair {

namespace corsairjournal {

// The profile the user picked with the device's button since the cut, where the journal's
// activation holds neither side: the position picked and the profile file the list named there.
struct Pick {
    std::uint8_t position = 0;
    std::uint16_t profile = 0;
};

Result<std::optional<Pick>> pickOf(const Journal::Entry& activation, BragiLink::Files& files) {
    auto active = files.number(Bragi::Property::activeProfile, 1);
    if (!active) return fail(active.error());
    if (!*active) return std::optional<Pick>{};
    const Bytes now{static_cast<std::uint8_t>(**active)};
    if (now == activation.previous || now == activation.wanted) return std::optional<Pick>{};
    auto list = files.read(BragiProfile::listFile);
    if (!list) return fail(list.error());
    const auto profiles = BragiProfile::profileFiles(*list);
    if (now[0] >= profiles.size()) return std::optional<Pick>{};
    return std::optional(Pick{.position = now[0], .profile = profiles[now[0]]});
}

// Makes the device run the profile the user picked, at its place in the list the recovery left;
// where that list no longer holds it, what the recovered side of the activation runs.
Status keepPick(const Pick& pick, const Journal::Entry& activation, Recovery outcome,
                BragiLink::Files& files) {
    auto list = files.read(BragiProfile::listFile);
    if (!list) return fail(list.error());
    const auto profiles = BragiProfile::profileFiles(*list);
    const auto found = std::find(profiles.begin(), profiles.end(), pick.profile);
    const Bytes& side = outcome == Recovery::completed ? activation.wanted : activation.previous;
    if (found == profiles.end() && side.size() != 1) return fail(PeripheralError::invalidValue);
    const auto position = found != profiles.end()
                              ? static_cast<std::size_t>(found - profiles.begin())
                              : std::size_t{side[0]};
    if (position > 0xFF) return fail(PeripheralError::invalidValue);
    const auto wanted = static_cast<std::uint8_t>(position);
    if (position == pick.position) return ok();
    if (auto set = files.set(Bragi::Change::activeProfile(wanted)); !set) return set;
    auto back = files.number(Bragi::Property::activeProfile, 1);
    if (!back) return fail(back.error());
    if (!*back || **back != wanted) return fail(PeripheralError::unverified);
    return ok();
}

// Makes the device run a stage that the profile at `position` enables once recovered. The
// journal's stage step holding neither side is the stage the user picked there since the cut,
// which recovery left; where the recovered properties file no longer enables it, the device goes
// to what the recovered side of the step runs.
Status keepStage(const Journal::Entry& stage, std::size_t position, Recovery outcome,
                 BragiLink::Files& files) {
    const Bytes& side = outcome == Recovery::completed ? stage.wanted : stage.previous;
    auto step = CorsairPropertyStep::step(stage.region, side, files);
    if (!step) return fail(PeripheralError::invalidValue);
    auto now = step->read();
    if (!now) return fail(now.error());
    if (*now == stage.previous || *now == stage.wanted) return ok();
    auto kept = BragiProfile::stagesAt(
        position, [&files](std::uint16_t id) -> Result<Bytes> { return files.read(id); });
    if (!kept) return fail(kept.error());
    if (!*kept) return ok();
    const auto picked = Bragi::stageFromRaw((*now)[0]);
    const auto enabled = (*kept)->mask.enabled();
    if (picked && std::find(enabled.begin(), enabled.end(), *picked) != enabled.end()) return ok();
    if (auto written = step->write(side); !written) return written;
    auto back = step->read();
    if (!back) return fail(back.error());
    if (*back != side) return fail(PeripheralError::unverified);
    return ok();
}

// Makes the device run a listed profile after the recovery of a write that leaves the profile in
// use where it is (a creation, a deletion): where the user picked on the device a profile that
// the recovered list no longer holds (the one being created, now undone), the device goes back
// to the position the write left running, `running`.
Status keepListed(std::uint8_t running, BragiLink::Files& files) {
    auto active = files.number(Bragi::Property::activeProfile, 1);
    if (!active) return fail(active.error());
    if (!*active) return ok();
    auto list = files.read(BragiProfile::listFile);
    if (!list) return fail(list.error());
    const std::size_t listed = BragiProfile::profileFiles(*list).size();
    if (**active < listed || running >= listed) return ok();
    if (auto set = files.set(Bragi::Change::activeProfile(running)); !set) return set;
    auto back = files.number(Bragi::Property::activeProfile, 1);
    if (!back) return fail(back.error());
    if (!*back || **back != running) return fail(PeripheralError::unverified);
    return ok();
}

}  // namespace corsairjournal

Result<Journal::State> CorsairPeripheral::journalState() {
    auto copied = copies();
    if (!copied) {
        if (isUnreachable(copied.error())) return fail(copied.error());
        return Journal::State{Journal::Unreadable{}};
    }
    if (!*copied) return PersistentStore(std::nullopt).state();
    UnitOriginals originals = (*copied)->originals;
    Journal::State state = PersistentStore(originals).state();
    // What an older version kept beside a restore's journal steers nothing: with no journal
    // pending as the unit is opened, it goes, as it goes after a recovery.
    if (std::holds_alternative<Journal::None>(state) && originals.journal(formerRestoreRecord))
        (void)originals.setJournal(std::nullopt, formerRestoreRecord);
    return state;
}

Status CorsairPeripheral::setJournalAside() {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return PersistentStore(std::nullopt).setAside();
    auto setAside = PersistentStore((*copied)->originals).setAside();
    if (setAside) {
        (void)UnitOriginals((*copied)->originals).setJournal(std::nullopt, formerRestoreRecord);
        // The journal set aside names the files its write was making: whether the device differs
        // from its originals is judged again with them.
        forget();
    }
    return setAside;
}

Result<Recovery> CorsairPeripheral::recoverJournal() {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return fail(PeripheralError::notSupported);
    const Copies unit = std::move(**copied);
    PersistentStore store(unit.originals);
    std::vector<Journal::Entry> entries;
    const Journal::State state = store.state();
    if (const auto* pending = std::get_if<Journal::Pending>(&state)) entries = pending->entries;
    // The position a write that leaves the profile in use alone left running, where its journal
    // notes one; a note of any other form is not this driver's, and nothing is written.
    std::optional<std::uint8_t> running;
    if (const auto note = Journal::note(entries)) {
        if (note->size() != 1) return fail(PeripheralError::damaged);
        running = (*note)[0];
    }
    forget();
    auto recovered = link_->files<Recovery>(
        [&](BragiLink::Files& files) -> Result<Recovery> {
            auto kinds = CorsairPeripheral::kinds(entries, unit.originals, unit.product, files);
            if (!kinds) return fail(kinds.error());
            // The profile the user picked on the device since the cut, which recovery leaves.
            const std::string activationRegion =
                CorsairPropertyStep::region(Bragi::Property::activeProfile);
            std::optional<corsairjournal::Pick> pick;
            std::optional<Journal::Entry> activation;
            // The stages the write makes profiles start from, with their list positions.
            std::vector<std::pair<Journal::Entry, std::size_t>> stages;
            // An entry whose file or kind is in doubt gets no step: recover then fails damaged
            // and leaves the journal for setJournalAside, and nothing of it reaches the device.
            const auto lookup = [&](const Journal::Entry& entry) -> Result<std::optional<Step>> {
                // The profile or stage a write makes the device run, journaled with its files.
                if (auto property = CorsairPropertyStep::step(entry.region, entry.wanted, files)) {
                    if (entry.region == activationRegion) {
                        auto picked = corsairjournal::pickOf(entry, files);
                        if (!picked) return fail(picked.error());
                        pick = *picked;
                        activation = entry;
                    }
                    if (const auto position = CorsairPropertyStep::stagePosition(entry.region))
                        stages.emplace_back(entry, *position);
                    return property;
                }
                const auto id = file(entry.region);
                if (!id) return std::optional<Step>{};
                const auto kind = kinds->find(*id);
                if (kind == kinds->end()) return std::optional<Step>{};
                if (const auto original = unit.originals.original(entry.region))
                    if (!BragiProfile::isSound(*original, kind->second))
                        return std::optional<Step>{};
                const bool creates = entry.previous.empty();
                const Change change{.id = *id,
                                    .region = entry.region,
                                    .wanted = entry.wanted,
                                    .kind = kind->second,
                                    .isNew = creates,
                                    .restores = false,
                                    .releasing = Change::Release::reference()};
                return std::optional(step(change, creates, files));
            };
            // The journal stays until the last device write, the end of the files' session
            // included: a cut before it leaves the journal, and the side the store's recovery
            // took, for the next recovery to finish.
            const auto done = store.recover(lookup, PersistentStore::Note::read,
                                            PersistentStore::Ending::byDriver);
            if (!done) return fail(done.error());
            if (pick && activation)
                if (auto kept = corsairjournal::keepPick(*pick, *activation, *done, files); !kept)
                    return fail(kept.error());
            for (const auto& [stage, position] : stages)
                if (auto kept = corsairjournal::keepStage(stage, position, *done, files); !kept)
                    return fail(kept.error());
            if (running)
                if (auto kept = corsairjournal::keepListed(*running, files); !kept)
                    return fail(kept.error());
            // The record of the files the program made ends as the write's own side leaves it:
            // a completed write has its created files recorded before it began, and its deleted
            // ones leave the record now; an undone write's created files leave it.
            std::vector<std::uint16_t> gone;
            for (const Journal::Entry& entry : entries) {
                const bool leaves = *done == Recovery::completed ? entry.wanted.empty()
                                                                 : entry.previous.empty();
                if (const auto id = file(entry.region); id && leaves) gone.push_back(*id);
            }
            // A completed write keeps the files it created: the files it wrote name them.
            // A file the transaction created reads empty whether or not its first write came,
            // so the roll-back leaves a created file in place, and a write never begun may
            // have made it before it was cut: delete it now that the files left name it no more.
            if (*done != Recovery::completed)
                for (const Journal::Entry& entry : entries) {
                    if (!entry.previous.empty()) continue;
                    const auto id = file(entry.region);
                    if (!id) continue;
                    if (auto discarded = files.discard(*id); !discarded)
                        return fail(discarded.error());
                }
            note(unit.originals, {}, gone);
            return *done;
        },
        BragiLink::Counting::uncounted);
    if (recovered)
        if (const Status ended = store.endRecovery(); !ended) return fail(ended.error());
    // Once no journal is left, what an older version kept beside one goes too.
    if (std::holds_alternative<Journal::None>(store.state()))
        (void)UnitOriginals(unit.originals).setJournal(std::nullopt, formerRestoreRecord);
    if (!recovered) return fail(recovered.error());
    return *recovered;
}

}  // namespace cobaltine::corsair
