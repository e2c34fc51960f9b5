// Runs the Corsair device object's journal recovery over what came from disk, against a Bragi
// emulator holding a mouse's or a keyboard's factory files: a journal (raw bytes, or entries made
// of edits of the files the device holds, under the names of its kept originals, and the profile
// the device runs as a journaled property) and kept originals (edits of the same), with a record
// an older version kept beside a restore's journal. Nothing may abort, read out of bounds or
// hang. A recovery leaves every file the journal names once as its previous bytes (a file the
// transaction created gone), a journaled property as its previous value and the device on a
// listed profile, the older record gone, or leaves the journal pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/fuzz/EditedInput.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void affirm(bool condition) {
    if (!condition) std::abort();
}

// What the device holds in a file: an empty file counts as none, as it does for the device.
Bytes corsairFile(const std::map<std::uint16_t, Bytes>& files, std::uint16_t id) {
    const auto found = files.find(id);
    return found == files.end() ? Bytes() : found->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const ByteView rest(data + 1, size - 1);
    const int product = data[0] & 0x01 ? 0x2B31 : 0x2B1C;
    BragiEmulator::Config config;
    config.peripheral[0x0011] = 0x1B1C;
    config.peripheral[0x0012] = static_cast<std::uint32_t>(product);
    config.peripheral[0x006E] = 0;
    config.files = CorsairFactoryFiles::files(product, 1 + (data[0] >> 1 & 0x03), "FUZZ1");
    const int length = config.length;
    auto device = std::make_shared<BragiEmulator>(config);
    auto clock = std::make_shared<StepClock>();
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    CorsairPeripheral peripheral(
        device, length, "CORSAIR Fuzz", false, true, std::make_shared<MemoryOriginals>(), "FUZZ1",
        [clock](Seconds span) { clock->advance(span); }, clock);
    affirm(peripheral.identify().has_value());
    auto copies = peripheral.copies();
    affirm(copies.has_value() && copies->has_value());
    UnitOriginals unit = (*copies)->originals;
    const auto name = CorsairPeripheral::namer(unit, (*copies)->product, (*copies)->stored.index,
                                               (*copies)->stored);
    const std::map<std::uint16_t, Bytes> before = device->files();
    if (before.empty()) return 0;

    // Chunk tags: the file (modulo the files), bit 6 an entry of a file the transaction created
    // (no previous bytes), bit 7 a journal entry (else a kept original).
    if (data[0] & 0x08) {
        (void)unit.setJournal(rest, PersistentStore::journal);
    } else {
        std::vector<Journal::Entry> entries;
        for (const auto& chunk : EditedInput::chunks(rest)) {
            const auto file = std::next(before.begin(), (chunk.tag & 0x3F) % before.size());
            Bytes bytes = EditedInput::edited(file->second, chunk.bytes);
            if (chunk.tag & 0x80)
                entries.push_back({name(file->first), chunk.tag & 0x40 ? Bytes() : std::move(bytes),
                                   file->second});
            else
                (void)unit.keep(bytes, name(file->first));
        }
        // Bit 4: the profile the device runs, journaled last as a restore journals it, moving
        // to a position from the input.
        if (data[0] & 0x10 && !entries.empty())
            entries.push_back({CorsairPropertyStep::region(Bragi::Property::activeProfile),
                               Bytes{0},
                               Bytes{static_cast<std::uint8_t>(rest.empty() ? 1 : rest[0])}});
        if (!entries.empty())
            if (const auto file = Journal::bytes(entries))
                (void)unit.setJournal(ByteView(*file), PersistentStore::journal);
    }
    // Bit 5: the record an older version kept beside a restore's journal, never read.
    if (data[0] & 0x20)
        (void)unit.setJournal(rest.first(std::min<std::size_t>(rest.size(), 6)),
                              CorsairPeripheral::formerRestoreRecord);

    const Journal::State pending = PersistentStore(unit).state();
    const auto recovered = peripheral.recoverJournal();
    const auto state = peripheral.journalState();
    affirm(state.has_value());
    const std::map<std::uint16_t, Bytes> after = device->files();
    if (recovered) {
        affirm(std::holds_alternative<Journal::None>(*state));
        // An older version's record ends with the journal, and a device whose list names a
        // profile runs one of them.
        affirm(!unit.journal(CorsairPeripheral::formerRestoreRecord));
        if (!BragiProfile::profileFiles(corsairFile(device->files(), BragiProfile::listFile))
                 .empty())
            affirm(device->runningProfile().has_value());
        const auto& entries = std::get<Journal::Pending>(pending).entries;
        std::map<std::uint16_t, int> named;
        std::map<std::string, int> properties;
        for (const Journal::Entry& entry : entries) {
            if (const auto id = CorsairPeripheral::file(entry.region))
                ++named[*id];
            else
                ++properties[entry.region];
        }
        for (const Journal::Entry& entry : entries) {
            const auto id = CorsairPeripheral::file(entry.region);
            if (!id) {
                // Only the journaled profile takes a step besides files (the device has no
                // profile stages).
                affirm(entry.region == CorsairPropertyStep::region(Bragi::Property::activeProfile));
                if (properties[entry.region] == 1)
                    affirm(device->property(0, 0x006E) == entry.previous.at(0));
            } else if (named[*id] == 1) {
                affirm(corsairFile(after, *id) == entry.previous);
            }
        }
        for (const auto& [id, bytes] : before)
            if (named[id] == 0) affirm(corsairFile(after, id) == bytes);
    } else if (!std::holds_alternative<Journal::None>(pending)) {
        affirm(!std::holds_alternative<Journal::None>(*state));
    }
    return 0;
}
