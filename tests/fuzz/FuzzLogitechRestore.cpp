// Runs the Logitech mouse's restore of kept originals over what came from disk, against the HID++
// emulator: the kept sectors are edits of the sectors the mouse holds (or raw bytes). Nothing may
// abort or read out of bounds. A restore puts every usable kept sector back and leaves the other
// sectors as they were; one that fails leaves each sector as it was or as its original.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "tests/fuzz/EditedInput.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::logitech;

namespace {

void hold(bool condition) {
    if (!condition) std::abort();
}

std::uint16_t sectorAddress(const Bytes& place) {
    return static_cast<std::uint16_t>(place[0] << 8 | place[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto clock = std::make_shared<StepClock>();
    const auto device = LogitechEmulator::receiver();
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    LogitechMouse mouse(device, std::make_shared<MemoryOriginals>(), clock);
    hold(mouse.identify().has_value());
    auto unit = mouse.copies();
    hold(unit.has_value());
    const std::vector<Bytes> places = mouse.places();
    hold(!places.empty());

    // Chunk tags: the sector (modulo the places), bit 7 raw bytes instead of edits of it.
    std::map<std::uint16_t, Bytes> kept;
    for (const auto& chunk : EditedInput::chunks(ByteView(data, size))) {
        const Bytes& place = places[(chunk.tag & 0x7F) % places.size()];
        const auto found = mouse.sector(place);
        hold(found.has_value());
        const Bytes base = *found ? **found : Bytes(255, 0xFF);
        Bytes original = chunk.tag & 0x80 ? Bytes(chunk.bytes.begin(), chunk.bytes.end())
                                          : EditedInput::edited(base, chunk.bytes);
        if (!kept.contains(sectorAddress(place)) &&
            unit->keep(original, LogitechMouse::part(place)))
            kept[sectorAddress(place)] = std::move(original);
    }

    const auto before = device->model(1)->memory;
    const Status restored = mouse.restoreOriginal();
    const auto after = device->model(1)->memory;
    const auto sectorAt = [](const std::map<std::uint16_t, Bytes>& memory, std::uint16_t address) {
        const auto found = memory.find(address);
        return found == memory.end() ? Bytes() : found->second;
    };
    for (const Bytes& place : places) {
        const std::uint16_t address = sectorAddress(place);
        const auto original = kept.find(address);
        const bool isBack = original != kept.end() && mouse.isUsable(place, original->second);
        const Bytes now = sectorAt(after, address);
        if (restored && isBack)
            hold(now == original->second);
        else if (restored || !isBack)
            hold(now == sectorAt(before, address));
        else
            hold(now == sectorAt(before, address) || now == original->second);
    }
    for (const auto& [address, bytes] : after)
        hold(std::ranges::find(places, Bytes{static_cast<std::uint8_t>(address >> 8),
                                             static_cast<std::uint8_t>(address & 0xFF)}) !=
                 places.end() ||
             bytes == sectorAt(before, address));
    return 0;
}
