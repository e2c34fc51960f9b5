// Runs the VIA keyboard's archive reader, its journal recovery and its restore of kept originals
// over the fuzzer's bytes, against the VIA emulator with originals kept in memory. Archive bytes
// come from files the user picks, journals and originals from disk: every outcome is an entry
// list or an error, never an abort, and a refused archive or journal leaves the keyboard's memory
// as it was. A restore puts back every region whose kept original is sound and leaves the others,
// or changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "emulators/via/ViaEmulator.h"
#include "tests/fuzz/EditedInput.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"
#include "via_device/ViaKeyboard.h"

using namespace cobaltine;
using namespace cobaltine::via;

namespace {

void demand(bool condition) {
    if (!condition) std::abort();
}

using ViaMemory = std::map<std::string, Bytes>;

ViaMemory viaMemory(ViaKeyboard& keyboard) {
    ViaMemory memory;
    for (const char* region :
         {ViaKeyboard::keymapRegion, ViaKeyboard::sleepRegion, ViaKeyboard::debounceRegion}) {
        const auto bytes = keyboard.contents(region);
        demand(bytes.has_value());
        memory[region] = *bytes;
    }
    return memory;
}

// Kept originals made of edits of what the keyboard holds, each chunk's tag naming the region
// (or, with bit 2, raw bytes); then a restore.
void restoreKept(ViaKeyboard& keyboard, ByteView input) {
    auto copies = keyboard.copies();
    demand(copies.has_value() && copies->has_value());
    const ViaMemory before = viaMemory(keyboard);
    ViaMemory kept;
    for (const auto& chunk : EditedInput::chunks(input)) {
        const auto region = std::next(before.begin(), chunk.tag % 3);
        Bytes original = chunk.tag & 0x04 ? Bytes(chunk.bytes.begin(), chunk.bytes.end())
                                          : EditedInput::edited(region->second, chunk.bytes);
        if (!kept.contains(region->first) && (*copies)->keep(original, region->first))
            kept[region->first] = std::move(original);
    }
    const int size = static_cast<int>(before.at(ViaKeyboard::keymapRegion).size());
    const auto offered = keyboard.canRestore();
    const Status restored = keyboard.restoreOriginal();
    const ViaMemory after = viaMemory(keyboard);
    if (restored) {
        for (const auto& [region, bytes] : after) {
            const auto original = kept.find(region);
            const bool isBack =
                original != kept.end() && ViaKeyboard::isSound(original->second, region, size);
            demand(bytes == (isBack ? original->second : before.at(region)));
        }
        if (offered) demand(*offered == (after != before));
    } else {
        demand(after == before);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Bytes input(data + 1, data + size);

    ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
    model.answersReceiverState = true;
    if (data[0] & 0x01) model.serialNumber = "F1";  // else a unit shared by its model
    auto emulator = std::make_shared<ViaEmulator>(model);
    auto clock = std::make_shared<StepClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    auto originals = std::make_shared<MemoryOriginals>();
    const DeviceCandidate candidate{.id = 1,
                                    .source = "keychron",
                                    .location = 1,
                                    .slot = std::nullopt,
                                    .vendorID = model.vendorID,
                                    .productID = model.productID,
                                    .name = model.name,
                                    .manufacturer = "Keychron",
                                    .serialNumber = model.serialNumber};
    ViaKeyboard keyboard(emulator, candidate, originals, clock);
    const Bytes keymap = emulator->keymap();
    const Bytes sleep = emulator->sleepRecord();
    const auto debounce = emulator->debounce();

    if (data[0] & 0x10) {
        restoreKept(keyboard, input);
    } else if (data[0] & 0x02) {
        // Journal entries from the input, under the unit's journal name.
        auto copies = keyboard.copies();
        demand(copies.has_value() && copies->has_value());
        demand((*copies)->setJournal(ByteView(input), "journal"));
        if (!keyboard.recoverJournal()) {
            // A refused journal touched nothing on the keyboard.
            demand(emulator->keymap() == keymap && emulator->sleepRecord() == sleep &&
                   emulator->debounce() == debounce);
        }
        (void)keyboard.journalState();
    } else {
        const auto entries = keyboard.inputEntries(input, data[0] >> 2 & 0x03);
        if (entries) {
            // What archives again reads back as the same entries. (A code of an action VIA
            // cannot encode, such as a hold-tap without modifiers, is refused as a value.)
            const int set = data[0] >> 2 & 0x03;
            const auto again = keyboard.inputArchive(*entries, set);
            if (again) {
                const auto back = keyboard.inputEntries(*again, set);
                demand(back.has_value() && *back == *entries);
            } else {
                demand(again.error() == PeripheralError::invalidValue);
            }
        }
        demand(emulator->keymap() == keymap);
    }
    return 0;
}
