// Reads what a Corsair device's journal recovery reads from disk and from the device, all from the
// fuzzer's bytes: region names, the "made" record, kept originals, journal entries and the
// device's files. Every outcome is a value or an error, never an abort: a region name gives its
// id or none, a made record its ids, a journal entry a property step only where it names a
// journaled property (never a file) with one byte that property takes, the structural analysis
// kinds only for ids that some view reaches, and the plan of a restore names each file once and
// writes only sound content.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/CorsairPropertyStep.h"
#include "emulators/corsair/BragiEmulator.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void demand(bool condition) {
    if (!condition) std::abort();
}

// The fuzzer's bytes as chunks: a tag byte, a length byte, then that many bytes (fewer at the end).
struct Chunks {
    std::map<std::uint16_t, Bytes> files;
    std::map<std::string, Bytes> originals;
    std::vector<Journal::Entry> entries;
    std::vector<std::string> names;
    Bytes made;
};

Chunks split(const std::uint8_t* data, std::size_t size) {
    Chunks chunks;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t tag = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const Bytes bytes(data + at + 2, data + at + 2 + length);
        at += 2 + length;
        switch (tag % 5) {
            case 0:  // a device file: id, then its content
                if (bytes.size() >= 2)
                    chunks.files[static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8)] =
                        Bytes(bytes.begin() + 2, bytes.end());
                break;
            case 1:  // a kept original "<slot>-<id>": slot, id, then its content
                if (bytes.size() >= 3)
                    chunks
                        .originals[fmt::format("{}-{:x}", bytes[0] % 6, bytes[1] | bytes[2] << 8)] =
                        Bytes(bytes.begin() + 3, bytes.end());
                break;
            case 2: {  // a journal entry: name length, name, previous length, previous, wanted
                if (bytes.empty()) break;
                const std::size_t nameEnd = std::min<std::size_t>(1 + bytes[0], bytes.size());
                Journal::Entry entry{
                    .region =
                        std::string(bytes.begin() + 1, bytes.begin() + static_cast<long>(nameEnd)),
                    .previous = {},
                    .wanted = {}};
                if (nameEnd < bytes.size()) {
                    const std::size_t previousEnd =
                        std::min<std::size_t>(nameEnd + 1 + bytes[nameEnd], bytes.size());
                    entry.previous.assign(bytes.begin() + static_cast<long>(nameEnd) + 1,
                                          bytes.begin() + static_cast<long>(previousEnd));
                    entry.wanted.assign(bytes.begin() + static_cast<long>(previousEnd),
                                        bytes.end());
                }
                chunks.entries.push_back(std::move(entry));
                break;
            }
            case 3:
                chunks.made = bytes;
                break;
            default:
                chunks.names.emplace_back(bytes.begin(), bytes.end());
                break;
        }
    }
    return chunks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Chunks chunks = split(data, size);

    // Region names: any text gives an id or none; a well-formed name gives its own id back.
    for (const std::string& name : chunks.names) {
        (void)CorsairPeripheral::file(name);
        for (const auto& entry : chunks.entries)
            if (const auto id = CorsairPeripheral::file(entry.region))
                demand(CorsairPeripheral::file(fmt::format("3-{:x}", *id)) == id);
    }

    auto memory = std::make_shared<MemoryOriginals>();
    const UnitOriginals originals(memory, "bragi", UnitKey(0x1B1C, 0x2B1C, "F1"));
    for (const auto& [name, bytes] : chunks.originals)
        (void)memory->keep(bytes, originals.prefix() + name);

    // The made record: its ids, and a note that leaves them sorted and whole.
    (void)PersistentStore(originals).setMade(chunks.made);
    const auto made = CorsairPeripheral::made(originals);
    demand(made.size() <= chunks.made.size() / 2);
    const Bytes prior = PersistentStore(originals).made();
    CorsairPeripheral::note(originals, {0x6D60}, {});
    demand(CorsairPeripheral::made(originals).contains(0x6D60));
    // A record the note rewrote holds whole ids in ascending order.
    const Bytes noted = PersistentStore(originals).made();
    if (noted != prior) {
        demand(noted.size() % 2 == 0);
        for (std::size_t i = 2; i < noted.size(); i += 2)
            demand((noted[i - 2] | noted[i - 1] << 8) < (noted[i] | noted[i + 1] << 8));
    }

    // The structure of the files as given, with every id it names reachable from the list.
    const auto read = [&](std::uint16_t id, int) -> Result<std::vector<Bytes>> {
        const auto found = chunks.files.find(id);
        if (found == chunks.files.end() || found->second.empty()) return std::vector<Bytes>{};
        return std::vector<Bytes>{found->second};
    };
    auto structure = CorsairPeripheral::structure(read);
    demand(structure.has_value());
    if (!structure->empty()) demand(structure->contains(BragiProfile::listFile));

    // The kinds of a pending journal's files against an emulated device holding those files.
    BragiEmulator::Config config;
    for (const auto& [id, bytes] : chunks.files)
        if (!bytes.empty() && bytes.size() <= BragiLink::largestFile) config.files[id] = bytes;
    auto emulator = std::make_shared<BragiEmulator>(config);
    auto clock = std::make_shared<StepClock>();
    emulator->setElapse([clock](Seconds span) { clock->advance(span); });
    ReadingNotes notes;
    BragiLink link(
        emulator, config.length, notes, true, clock,
        [clock](Seconds span) { clock->advance(span); }, [] { return 7U; });
    auto kinds = link.files<CorsairPeripheral::FileKinds>(
        [&](BragiLink::Files& files) {
            return CorsairPeripheral::kinds(chunks.entries, originals, 0x2B1C, files);
        },
        BragiLink::Counting::uncounted);
    demand(kinds.has_value());

    // A property step only for an entry that names a journaled property and no file, with one
    // byte; any name from the input is tried with each byte value it could hold.
    const auto propertyOnly = [](std::string_view region, ByteView wanted, bool hasStep) {
        if (!hasStep) return;
        demand(region.starts_with("property.") && !CorsairPeripheral::file(region));
        demand(wanted.size() == 1);
    };
    (void)link.files<bool>(
        [&](BragiLink::Files& files) -> Result<bool> {
            for (const Journal::Entry& entry : chunks.entries)
                propertyOnly(
                    entry.region, entry.wanted,
                    CorsairPropertyStep::step(entry.region, entry.wanted, files).has_value());
            for (const std::string& name : chunks.names)
                for (const std::uint8_t value : {0x00, 0x04, 0x05, 0xFF})
                    propertyOnly(name, Bytes{value},
                                 CorsairPropertyStep::step(name, Bytes{value}, files).has_value());
            return true;
        },
        BragiLink::Counting::uncounted);

    // The restore of the kept originals over the profile those files hold: each file is planned
    // once, and only content sound as its kind is to be written.
    using Plan = std::vector<CorsairPeripheral::Change>;
    auto plan = link.files<Plan>(
        [&](BragiLink::Files& files) -> Result<Plan> {
            auto stored = BragiProfile::load(
                0, 32, [&files](std::uint16_t id) { return files.read(id); });
            if (!stored) return fail(stored.error());
            if (!*stored) return Plan{};
            return CorsairPeripheral::restoration(originals, 0x2B1C, **stored, files);
        },
        BragiLink::Counting::uncounted);
    if (plan) {
        std::set<std::uint16_t> planned;
        for (const auto& change : *plan) {
            demand(planned.insert(change.id).second);
            demand(change.deletes() || BragiProfile::isSound(change.wanted, change.kind));
        }
    }
    // Reading never writes: the device's files are as they were.
    demand(emulator->files() == config.files);
    return 0;
}
