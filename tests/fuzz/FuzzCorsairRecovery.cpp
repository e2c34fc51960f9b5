// Runs the Corsair device object's journal recovery over what came from disk, against a Bragi
// emulator holding a mouse's or a keyboard's factory files: a journal (raw bytes, or entries made
// of edits of the files the device holds, under the names of its kept originals) and kept
// originals (edits of the same), and a restore's record beside the journal. Nothing may abort,
// read out of bounds or hang. A recovery leaves every file the journal names once as its previous
// bytes (a file the transaction created gone) and the device on a listed profile, its record
// gone, or leaves the journal pending.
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
        if (!entries.empty())
            if (const auto file = Journal::bytes(entries))
                (void)unit.setJournal(ByteView(*file), PersistentStore::journal);
        // Bit 4: a restore's record beside the journal, naming the list an entry of the list
        // file started from and, as the profile in use, a file id from the input.
        for (const Journal::Entry& entry : entries) {
            const auto listed = BragiProfile::profileFiles(entry.previous);
            if (!(data[0] & 0x10) || entry.region != CorsairPeripheral::listRegion ||
                listed.empty())
                continue;
            const std::uint16_t active = rest.size() >= 2 ? (rest[0] | rest[1] << 8) : listed[0];
            (void)CorsairRestoreRecord{.active = active, .list = listed}.keep(unit);
            break;
        }
    }

    const Journal::State pending = PersistentStore(unit).state();
    const auto recovered = peripheral.recoverJournal();
    const auto state = peripheral.journalState();
    affirm(state.has_value());
    const std::map<std::uint16_t, Bytes> after = device->files();
    if (recovered) {
        affirm(std::holds_alternative<Journal::None>(*state));
        // A restore's record ends with its journal, and a device whose list names a profile
        // runs one of them.
        affirm(!unit.journal(CorsairRestoreRecord::name));
        if (!BragiProfile::profileFiles(corsairFile(device->files(), BragiProfile::listFile))
                 .empty())
            affirm(device->runningProfile().has_value());
        const auto& entries = std::get<Journal::Pending>(pending).entries;
        std::map<std::uint16_t, int> named;
        for (const Journal::Entry& entry : entries)
            ++named[*CorsairPeripheral::file(entry.region)];
        for (const Journal::Entry& entry : entries) {
            const std::uint16_t id = *CorsairPeripheral::file(entry.region);
            if (named[id] == 1) affirm(corsairFile(after, id) == entry.previous);
        }
        for (const auto& [id, bytes] : before)
            if (named[id] == 0) affirm(corsairFile(after, id) == bytes);
    } else if (!std::holds_alternative<Journal::None>(pending)) {
        affirm(!std::holds_alternative<Journal::None>(*state));
    }
    return 0;
}
