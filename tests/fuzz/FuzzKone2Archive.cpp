// Reads arbitrary bytes, as they come from files, two ways. As a Kone II "CBK2" assignment archive
// into every set: an accepted archive has the magic, version 1 and whole entries, gives one entry
// per 5 bytes with slots 0 to 11, and the mouse hears nothing. As the unit's write journal in
// front of an emulated Kone II: the recovery lookup gives a step only for the mouse's eleven
// regions, under the entry's own name; a recovery either puts every region's previous bytes back
// or leaves the journal in place, and no block the mouse refuses as unsound is ever stored. As
// the unit's kept originals (edits of the blocks the mouse holds): a restore puts every sound
// original of the global block and the active profile back and leaves the rest, or changes
// nothing. Nothing may read out of bounds or abort.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>

#include "MemoryOriginals.h"
#include "emulators/turtle_beach/Kone2Emulator.h"
#include "tests/fuzz/EditedInput.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// A mouse that must never be asked anything while an archive is read.
class SilentKone2 final : public FeatureTransport {
  public:
    AnyResult<Bytes> feature(std::uint8_t, int) override { std::abort(); }
    AnyStatus setFeature(ByteView) override { std::abort(); }
};

void readArchive(const Bytes& archive) {
    static Kone2Mouse mouse(
        std::make_shared<FeatureExchange>(std::make_shared<SilentKone2>(), Kone2::format()), 0x5008,
        "ROCCAT Kone II", "fuzz", nullptr, [](Seconds) {});
    for (const int set : {1, 5, 17, 21}) {
        const auto entries = mouse.inputEntries(archive, set);
        if (!entries) continue;
        check(archive.size() >= 5 && (archive.size() - 5) % 5 == 0 && archive[4] == 1);
        check(entries->size() == (archive.size() - 5) / 5);
        for (const InputEntry& entry : *entries)
            check(entry.slot >= 0 && entry.slot < 12);
    }
}

// Every region of the mouse's memory by name.
std::map<std::string, Bytes> kone2Memory(const Kone2Emulator& mouse) {
    std::map<std::string, Bytes> regions{{"g", mouse.global()}};
    for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile) {
        regions["s" + std::to_string(profile)] = mouse.settings(profile);
        regions["b" + std::to_string(profile)] = mouse.buttons(profile);
    }
    return regions;
}

bool kone2MemoryIsSound(const Kone2Emulator& mouse) {
    if (!Kone2::Global::isSound(mouse.global())) return false;
    for (int profile = 0; profile < Kone2Emulator::profileCount; ++profile)
        if (!Kone2::isSound(mouse.settings(profile), Kone2::Block::settings, profile) ||
            !Kone2::isSound(mouse.buttons(profile), Kone2::Block::buttons, profile))
            return false;
    return true;
}

void recoverJournal(ByteView journal) {
    auto emulator = std::make_shared<Kone2Emulator>();
    auto memory = std::make_shared<MemoryOriginals>();
    Kone2Mouse device(std::make_shared<FeatureExchange>(emulator, Kone2::format()), 0x5008,
                      "ROCCAT Kone II", "K2FUZZ", memory, [](Seconds) {});
    UnitOriginals unit = *device.store().copies();
    (void)unit.setJournal(journal, PersistentStore::journal);
    const std::map<std::string, Bytes> before = kone2Memory(*emulator);

    // The lookup alone: a step only for a region the mouse has, under its own name.
    const auto entries = Journal::entries(journal);
    if (entries)
        for (const Journal::Entry& entry : *entries) {
            const auto step = device.regionStep(entry.region, {});
            check(step.has_value() == before.contains(entry.region));
            if (step) check(step->region == entry.region);
        }

    const auto recovered = device.recoverJournal();
    const auto state = device.journalState();
    check(state.has_value());
    const std::map<std::string, Bytes> after = kone2Memory(*emulator);
    if (recovered) {
        check(entries.has_value());
        check(std::holds_alternative<Journal::None>(*state));
        std::map<std::string, int> named;
        for (const Journal::Entry& entry : *entries)
            ++named[entry.region];
        // A region listed twice (no transaction writes one so) ends as one of its entries says.
        for (const auto& [region, bytes] : after)
            if (named[region] == 0)
                check(bytes == before.at(region));
            else if (named[region] == 1)
                for (const Journal::Entry& entry : *entries)
                    if (entry.region == region) check(bytes == entry.previous);
    } else {
        check(!std::holds_alternative<Journal::None>(*state) || !entries);
    }
    check(kone2MemoryIsSound(*emulator));
}

// Kept originals made of edits of the mouse's blocks, each chunk's tag naming the region; then a
// restore.
void restoreKept(ByteView input) {
    auto emulator = std::make_shared<Kone2Emulator>();
    auto memory = std::make_shared<MemoryOriginals>();
    Kone2Mouse device(std::make_shared<FeatureExchange>(emulator, Kone2::format()), 0x5008,
                      "ROCCAT Kone II", "K2FUZZ", memory, [](Seconds) {});
    UnitOriginals unit = *device.store().copies();
    const std::map<std::string, Bytes> before = kone2Memory(*emulator);
    std::map<std::string, Bytes> kept;
    for (const auto& chunk : EditedInput::chunks(input)) {
        auto region = std::next(before.begin(), chunk.tag % static_cast<int>(before.size()));
        Bytes original = EditedInput::edited(region->second, chunk.bytes);
        if (!kept.contains(region->first) && unit.keep(original, region->first))
            kept[region->first] = std::move(original);
    }

    const auto active = device.active();
    check(active.has_value());
    const auto offered = device.canRestore();
    const Status restored = device.restoreOriginal();
    const std::map<std::string, Bytes> after = kone2Memory(*emulator);
    if (restored) {
        // The global block and the active profile's blocks are their originals where those are
        // sound; everything else is as it was.
        const auto isBackFrom = [&](const std::string& region, const Bytes& original) {
            if (region == "g") return Kone2::Global::isSound(original);
            if (region.substr(1) != std::to_string(*active)) return false;
            return Kone2::isSound(original,
                                  region[0] == 's' ? Kone2::Block::settings : Kone2::Block::buttons,
                                  *active);
        };
        for (const auto& [region, bytes] : after) {
            const auto original = kept.find(region);
            if (original != kept.end() && isBackFrom(region, original->second))
                check(bytes == original->second);
            else
                check(bytes == before.at(region));
        }
        if (offered) check(*offered == (after != before));
    } else {
        check(after == before);
    }
    check(kone2MemoryIsSound(*emulator));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(data, data + size);
    readArchive(bytes);
    recoverJournal(bytes);
    restoreKept(bytes);
    return 0;
}
