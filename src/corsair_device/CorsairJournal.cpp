// The write journal of CorsairPeripheral: its state, the roll-back of an interrupted file
// transaction, and setting a journal that cannot be rolled back aside.
#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"
#include "peripherals/files/PersistentStore.h"

namespace cobaltine::corsair {

Result<Journal::State> CorsairPeripheral::journalState() {
    auto copied = copies();
    if (!copied) {
        if (isUnreachable(copied.error())) return fail(copied.error());
        return Journal::State{Journal::Unreadable{}};
    }
    if (!*copied) return PersistentStore(std::nullopt).state();
    return PersistentStore((*copied)->originals).state();
}

Status CorsairPeripheral::setJournalAside() {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    if (!*copied) return PersistentStore(std::nullopt).setAside();
    auto setAside = PersistentStore((*copied)->originals).setAside();
    if (setAside)
        (void)UnitOriginals((*copied)->originals).setJournal(std::nullopt, formerRestoreRecord);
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
    forget();
    auto recovered = link_->files<Recovery>(
        [&](BragiLink::Files& files) -> Result<Recovery> {
            auto kinds = CorsairPeripheral::kinds(entries, unit.originals, unit.product, files);
            if (!kinds) return fail(kinds.error());
            // An entry whose file or kind is in doubt gets no step: recover then fails damaged
            // and leaves the journal for setJournalAside, and nothing of it reaches the device.
            const auto lookup = [&](const Journal::Entry& entry) -> Result<std::optional<Step>> {
                // The profile or stage a write makes the device run, journaled with its files.
                if (auto property = CorsairPropertyStep::step(entry.region, entry.wanted, files))
                    return property;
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
            const auto done = store.recover(lookup);
            if (!done) return fail(done.error());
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
    // Once no journal is left, what an older version kept beside one goes too.
    if (std::holds_alternative<Journal::None>(store.state()))
        (void)UnitOriginals(unit.originals).setJournal(std::nullopt, formerRestoreRecord);
    if (!recovered) return fail(recovered.error());
    return *recovered;
}

}  // namespace cobaltine::corsair
