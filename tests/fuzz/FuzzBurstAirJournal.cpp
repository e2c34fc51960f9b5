// Runs the Burst II Air's journal recovery and button-half decoding over what came from disk,
// made of arbitrary bytes: a journal file and a kept buttons original, in front of an emulated
// mouse with three profiles. Nothing may abort or read out of bounds; a recovery either puts
// every region's previous bytes back, leaves the memory as it was, or leaves the journal
// pending; no buttons block without the left click on slot 0 ever reaches the mouse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "MemoryOriginals.h"
#include "emulators/turtle_beach/BurstAirEmulator.h"
#include "peripherals/contract/FeatureExchange.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/protocol/BurstAir.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const std::string unitPrefix = "burstair-10f5-5002-shared-";

Bytes regionBytes(const BurstAirEmulator& mouse, const std::string& region) {
    const auto profile = static_cast<std::uint8_t>(region[1] - '1');
    return region[0] == 's' ? mouse.block(0x02, profile, 1) : mouse.block(0x03, profile, 0);
}

bool buttonsAreSound(const BurstAirEmulator& mouse) {
    for (std::uint8_t p = 0; p < 3; ++p)
        if (!BurstAir::Buttons::isSound(mouse.block(0x03, p, 0))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte splits the input into the journal file and the buttons original.
    const std::size_t split = std::min<std::size_t>(data[0], size - 1);
    const ByteView journal(data + 1, split);
    const ByteView original(data + 1 + split, size - 1 - split);

    auto mouse = std::make_shared<BurstAirEmulator>(BurstAirEmulator::Connection::cable);
    mouse->setBlock(0x01, 0, 0, {0, 3});
    auto memory = std::make_shared<MemoryOriginals>();
    (void)memory->setJournal(journal, unitPrefix + "journal");
    (void)memory->keep(original, unitPrefix + "b1");
    BurstAirMouse device(std::make_shared<FeatureExchange>(mouse, BurstAir::format()), 0x5002,
                         "Burst II Air", memory, [](Seconds) {});

    // The lookup alone: a step only for a region naming a stored profile, under its own name.
    const auto entries = Journal::entries(journal);
    if (entries)
        for (const Journal::Entry& entry : *entries) {
            const auto found = device.journalStep(entry);
            check(found.has_value());
            if (!*found) continue;
            check((*found)->region == entry.region);
            check(entry.region.size() == 2 && entry.region[1] >= '1' && entry.region[1] <= '3');
            check((*found)->wanted == entry.wanted);
        }

    // Recovery: everything back, or nothing changed and the journal still there.
    std::map<std::string, Bytes> before;
    for (const char* region : {"s1", "b1", "s2", "b2", "s3", "b3"})
        before[region] = regionBytes(*mouse, region);
    const auto recovered = device.recoverJournal();
    const auto state = device.journalState();
    check(state.has_value());
    if (recovered) {
        check(std::holds_alternative<Journal::None>(*state));
        std::map<std::string, int> named;
        for (const Journal::Entry& entry : *entries)
            ++named[entry.region];
        // The store is shared by every Burst II Air: memory that showed the write cut is rolled
        // back, and memory on one whole side of it is left as it was. A region listed twice (no
        // transaction writes one so) ends as one of its entries says.
        bool rolledBack = true;
        for (const Journal::Entry& entry : *entries)
            if (named[entry.region] == 1)
                rolledBack = rolledBack && regionBytes(*mouse, entry.region) == entry.previous;
        bool untouched = true;
        for (const auto& [region, bytes] : before)
            untouched = untouched && regionBytes(*mouse, region) == bytes;
        check(rolledBack || untouched);
    } else if (entries) {
        check(!std::holds_alternative<Journal::None>(*state));
    }
    check(buttonsAreSound(*mouse));

    // The kept half decodes or not; either way an assignment writes only a sound block.
    for (const bool isLayer : {false, true})
        if (const auto half =
                Swarm2::Buttons::fromBytes(BurstAir::Buttons::half(original, isLayer), 0, isLayer))
            check(BurstAir::Buttons::entries(*half).size() == half->records.size());
    if (std::holds_alternative<Journal::None>(*state)) {
        (void)device.setInput(InputEntry{1, InputAction::mouse(MouseButton::middle)}, 1);
        (void)device.restoreOriginal();
        check(buttonsAreSound(*mouse));
    }
    return 0;
}
