// Runs the Kone Pro Air's journal recovery and its restore of kept originals over what came from
// disk, in front of an emulated mouse: a journal file (raw bytes, or entries made of edits of the
// slots the mouse holds) and the slots' kept originals (edits of what the mouse holds). Nothing
// may abort or read out of bounds. A recovery puts every named slot's previous contents back, or
// leaves the journal pending; a restore puts every kept original back (a whole record, or the
// slot emptied), or changes nothing; and no slot the mouse holds is ever unsound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "emulators/turtle_beach/KoneAirEmulator.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/fuzz/EditedInput.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/KoneProfile.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void ensure(bool condition) {
    if (!condition) std::abort();
}

using KoneAirSlots = std::map<int, Bytes>;

KoneAirSlots koneAirSlots(const KoneAirEmulator& mouse) {
    KoneAirSlots slots;
    for (int n = 1; n <= KoneAirEmulator::slotCount; ++n)
        slots[n] = mouse.slot(n);
    return slots;
}

bool koneAirSlotsAreSound(const KoneAirEmulator& mouse) {
    for (int n = 1; n <= KoneAirEmulator::slotCount; ++n)
        if (!TurtleBeachMouse::isSound(mouse.slot(n), n)) return false;
    return true;
}

// What restoring an original leaves in its slot: a record as it is, any other 112 bytes cut to
// the table entry that empties the slot.
Bytes koneAirRestored(Bytes original) {
    const auto record = Kone::Profile::make(original);
    if (!(record && record->tableEntry()[0] == 1) && original.size() == Kone::Profile::length)
        original.resize(Kone::Profile::entryLength);
    return original;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const ByteView rest(data + 1, size - 1);

    KoneAirEmulator::Model model;
    model.profiles = 1 + data[0] % KoneAirEmulator::slotCount;
    auto emulator = std::make_shared<KoneAirEmulator>(model);
    auto clock = std::make_shared<StepClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    if (data[0] & 0x08) emulator->setActive(model.profiles);
    TurtleBeachMouse mouse(
        emulator, "ROCCAT Kone Pro Air", "KA0001", std::make_shared<MemoryOriginals>(),
        [](Seconds) {}, clock);
    ensure(mouse.identify().has_value());
    auto unit = mouse.copies();
    ensure(unit.has_value());
    const KoneAirSlots before = koneAirSlots(*emulator);

    // Chunk tags: bits 0-2 the slot (1 to 5, else a name no slot has), bit 3 whether the edits
    // start from an emptied slot's entry, bit 4 a journal entry (else a kept original).
    std::vector<Journal::Entry> entries;
    std::map<int, Bytes> originals;
    if (data[0] & 0x10) {
        (void)unit->setJournal(rest, PersistentStore::journal);
    } else {
        for (const auto& chunk : EditedInput::chunks(rest)) {
            const int slot = chunk.tag & 0x07;
            const bool known = slot >= 1 && slot <= KoneAirEmulator::slotCount;
            const Bytes base =
                (chunk.tag & 0x08) || !known ? Bytes{0, 0, 0, 0, 0} : before.at(slot);
            Bytes bytes = EditedInput::edited(base, chunk.bytes);
            const std::string region = "p" + std::to_string(slot);
            if (chunk.tag & 0x10)
                entries.push_back({region, std::move(bytes), known ? before.at(slot) : base});
            else if (known && !originals.contains(slot) && unit->keep(bytes, region))
                originals[slot] = std::move(bytes);
        }
        if (!entries.empty())
            if (const auto file = Journal::bytes(entries))
                (void)unit->setJournal(ByteView(*file), PersistentStore::journal);
    }

    // Recovery: every slot the journal names holds its previous contents, the others are as they
    // were; or the journal is still there.
    const auto pending = mouse.journalState();
    ensure(pending.has_value());
    const auto recovered = mouse.recoverJournal();
    const auto state = mouse.journalState();
    ensure(state.has_value());
    if (recovered) {
        ensure(std::holds_alternative<Journal::Pending>(*pending));
        ensure(std::holds_alternative<Journal::None>(*state));
        std::map<std::string, int> named;
        for (const auto& entry : std::get<Journal::Pending>(*pending).entries)
            ++named[entry.region];
        for (const auto& [slot, bytes] : koneAirSlots(*emulator)) {
            const std::string region = "p" + std::to_string(slot);
            if (named[region] == 0) ensure(bytes == before.at(slot));
            if (named[region] != 1) continue;
            for (const auto& entry : std::get<Journal::Pending>(*pending).entries)
                if (entry.region == region) ensure(bytes == entry.previous);
        }
    } else if (!std::holds_alternative<Journal::None>(*pending)) {
        ensure(!std::holds_alternative<Journal::None>(*state));
    }
    ensure(koneAirSlotsAreSound(*emulator));
    if (!std::holds_alternative<Journal::None>(*state)) return 0;

    // Restore: every kept original back in its slot, the others as they were; or nothing changed.
    const KoneAirSlots present = koneAirSlots(*emulator);
    const auto offered = mouse.canRestore();
    const Status restored = mouse.restoreOriginal();
    const KoneAirSlots after = koneAirSlots(*emulator);
    if (restored) {
        ensure(!originals.empty());
        for (const auto& [slot, bytes] : after) {
            const auto kept = originals.find(slot);
            ensure(bytes ==
                   (kept == originals.end() ? present.at(slot) : koneAirRestored(kept->second)));
        }
        // What was offered is what was done.
        if (offered.has_value()) ensure(*offered == (after != present));
    } else {
        ensure(after == present);
    }
    ensure(koneAirSlotsAreSound(*emulator));
    ensure(mouse.journalState().has_value());
    return 0;
}
