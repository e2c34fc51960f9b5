// Runs the Razer channel's journal recovery and its restore of kept originals over what came from
// disk, against an emulated mouse or keyboard with a serial or with one of zeros: a journal file
// (raw bytes, or entries made of edits of the regions the device holds) and the active profile's
// kept originals (edits of the same). Nothing may abort or read out of bounds. A recovery leaves
// every region the journal names on one side of it (its previous bytes, or for a unit without a
// serial whose memory held the new side, its wanted bytes), or leaves the journal pending; a
// restore leaves nothing more to restore, or changes nothing on the device.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "emulators/razer/RazerEmulator.h"
#include "peripherals/files/PersistentStore.h"
#include "razer_device/Channel.h"
#include "razer_protocol/PollingSlot.h"
#include "tests/fuzz/EditedInput.h"
#include "tests/fuzz/MemoryOriginals.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

void expect(bool condition) {
    if (!condition) std::abort();
}

// The regions of profile 1 (the active one) by name, with what the device holds in each.
std::map<std::string, Bytes> razerRegions(Channel& channel) {
    std::vector<std::string> names{Channel::tableRegion(1)};
    if (channel.isKeyboard()) {
        names.push_back(PollingSlot::memory.region());
        names.push_back(PollingSlot::ofProfile(1)->region());
        for (const TravelBatch::Kind kind :
             {TravelBatch::Kind::actuation, TravelBatch::Kind::rapidTrigger})
            for (const TravelBatch& batch : channel.batches(kind))
                names.push_back(batch.region(1));
    }
    std::map<std::string, Bytes> regions;
    for (const std::string& name : names) {
        const auto step = channel.step(name, {});
        expect(step.has_value());
        const auto bytes = step->read();
        expect(bytes.has_value());
        regions[name] = *bytes;
    }
    return regions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const ByteView rest(data + 1, size - 1);
    RazerEmulator::Model model = data[0] & 0x01 ? RazerEmulator::Model::analogKeyboard()
                                                : RazerEmulator::Model::nagaV3ProWired();
    if (data[0] & 0x04) model.serial = "000000000000";  // a unit shared by its model
    auto device = std::make_shared<RazerEmulator>(model);
    Channel channel(device, model.productID, model.name, std::make_shared<MemoryOriginals>(),
                    [](Seconds) {});
    expect(channel.identify().has_value());
    auto memory = channel.memory();
    expect(memory.has_value() && memory->copies().has_value());
    UnitOriginals unit = *memory->copies();
    const std::map<std::string, Bytes> before = razerRegions(channel);

    // Chunk tags: the region (counted modulo one more than there are: the last is a name no
    // region has), bit 7 a journal entry (else a kept original).
    std::vector<Journal::Entry> entries;
    if (data[0] & 0x02) {
        (void)unit.setJournal(rest, PersistentStore::journal);
    } else {
        for (const auto& chunk : EditedInput::chunks(rest)) {
            const std::size_t index = (chunk.tag & 0x7F) % (before.size() + 1);
            const bool known = index < before.size();
            const auto region = std::next(before.begin(), static_cast<long>(index % before.size()));
            const std::string name = known ? region->first : "rate.7";
            Bytes bytes = EditedInput::edited(region->second, chunk.bytes);
            if (chunk.tag & 0x80)
                entries.push_back({name, std::move(bytes), region->second});
            else
                (void)unit.keep(bytes, name);
        }
        if (!entries.empty())
            if (const auto file = Journal::bytes(entries))
                (void)unit.setJournal(ByteView(*file), PersistentStore::journal);
    }

    // Recovery: every region named once reads as the side it ended on (as its step compares, and
    // where it lays its content out, judges them); or the journal is still there.
    const auto pending = channel.journalState();
    expect(pending.has_value());
    const auto recovered = channel.recoverJournal();
    const auto state = channel.journalState();
    expect(state.has_value());
    if (recovered) {
        expect(std::holds_alternative<Journal::None>(*state));
        const auto& named = std::get<Journal::Pending>(*pending).entries;
        for (const Journal::Entry& entry : named) {
            if (std::ranges::count(named, entry.region, &Journal::Entry::region) != 1) continue;
            const auto step = channel.step(entry.region, {});
            expect(step.has_value());
            const auto bytes = step->read();
            const Bytes& side = *recovered == Recovery::completed ? entry.wanted : entry.previous;
            expect(bytes.has_value() && (step->matches(*bytes, side) ||
                                         (step->layOut && step->layOut(*bytes) &&
                                          step->layOut(*bytes) == step->layOut(side))));
        }
    } else if (!std::holds_alternative<Journal::None>(*pending)) {
        expect(!std::holds_alternative<Journal::None>(*state));
    }
    if (!std::holds_alternative<Journal::None>(*state)) return 0;

    // Restore: nothing left to restore after it; or the device as it was.
    const auto present = device->contents();
    const Status restored = channel.restoreOriginal();
    if (restored) {
        const auto again = channel.canRestore();
        expect(again.has_value() && !*again);
    } else {
        expect(device->contents() == present);
    }
    expect(std::holds_alternative<Journal::None>(*channel.journalState()));
    return 0;
}
