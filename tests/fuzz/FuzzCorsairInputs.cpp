// Reads what the Corsair device object takes from outside: a "CBC" assignment archive from the
// user's files, and a stored profile's lights and effect files from the device. The first byte
// chooses the device (bit 0: the CLIPPER keyboard, else a mouse) and the framing (bit 1: classic,
// with the effect bytes also as its hardware effect record); two bytes give the archive's length,
// then come the archive, a byte with the lights file's length, the lights file and, in what is
// left, the effect file. inputEntries must decode all or nothing and write nothing; writing its
// first entries back must plan, remap or refuse them without leaving a journal; the lighting
// state must not abort and must keep its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <variant>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/files/Journal.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition, int line = __builtin_LINE()) {
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t flags = data[0];
    const std::size_t archiveLength =
        std::min<std::size_t>(static_cast<std::size_t>(data[1] | data[2] << 8), size - 3);
    const Bytes archive(data + 3, data + 3 + archiveLength);
    std::size_t at = 3 + archiveLength;
    Bytes lights;
    Bytes effect;
    if (at < size) {
        const std::size_t lightsLength = std::min<std::size_t>(data[at], size - at - 1);
        lights.assign(data + at + 1, data + at + 1 + lightsLength);
        at += 1 + lightsLength;
        effect.assign(data + at, data + size);
    }

    auto config = CorsairPresets::model((flags & 1) ? 0x2B31 : 0x2B43, true);
    config.peripheral[0x0002] = 700;
    using CorsairFactoryFiles::firstProfileFile;
    if (!lights.empty())
        config.files[firstProfileFile + CorsairFactoryFiles::lightsPart] = lights;
    if (!effect.empty())
        config.files[firstProfileFile + CorsairFactoryFiles::effectPart] = effect;
    if (flags & 2) {
        config.framing = BragiEmulator::Framing::classic;
        config.files[BragiLink::firstOwnFile] = effect;
    }

    const int length = config.length;
    auto device = std::make_shared<BragiEmulator>(std::move(config));
    auto clock = std::make_shared<StepClock>();
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    CorsairPeripheral peripheral(device, length, "CORSAIR Fuzz", false, true,
                                 std::make_shared<MemoryOriginals>(), "FUZZ1",
                                 [clock](Seconds span) { clock->advance(span); }, clock);

    // Reading holds the device in host mode for its file session; only the files must stay.
    const auto files = device->files();
    auto entries = peripheral.inputEntries(archive, 1);
    if (entries) {
        check(entries->size() <= archive.size() / 2);
        for (const auto& entry : *entries)
            check(entry.slot >= 0 && entry.slot < 256);
        (void)peripheral.inputArchive(*entries, 1);
    }
    check(device->files() == files);

    // The archive's first entries written to the active profile: each is planned and remapped or
    // refused, never leaving a journal behind; a written entry is what the slot then shows.
    if (entries) {
        const std::size_t written = std::min<std::size_t>(entries->size(), 2);
        for (std::size_t index = 0; index < written; ++index) {
            const InputEntry& entry = (*entries)[index];
            const bool stored = peripheral.setInput(entry, 1).has_value();
            auto journal = peripheral.journalState();
            check(journal && std::holds_alternative<Journal::None>(*journal));
            if (!stored) continue;
            if (auto table = peripheral.inputTable(1))
                for (const auto& shown : table->entries)
                    if (shown.slot == entry.slot) check(shown.action == entry.action);
        }
    }

    if (auto state = peripheral.lightingState()) {
        if (state->brightness)
            check(state->brightness->value >= 0 && state->brightness->value <= 100);
        for (const auto& zone : state->zones)
            check(zone.zone.id >= -1);
    }
    return 0;
}
