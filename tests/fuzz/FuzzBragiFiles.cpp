// Feeds the readers and editors of the Bragi profile files with files cut from the input. The
// input is a run of chunks, each an id byte, a length byte and up to that many bytes: the file
// with that id in a small file store. Every file is read by every reader and rewritten by every
// editor, whose result is read back; then the whole store is loaded and its references counted.
// Nothing may read out of bounds or abort, and an editor's result must read as it wrote it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "corsair_device/files/BragiEffect.h"
#include "corsair_device/files/BragiProfile.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

using Kind = BragiProfile::Kind;

void readEverything(const Bytes& file) {
    for (const Kind kind :
         {Kind::list, Kind::profile, Kind::properties, Kind::lights, Kind::effect,
          Kind::assignments, Kind::keys, Kind::action, Kind::actuation, Kind::trigger})
        (void)BragiProfile::isSound(file, kind);
    check(BragiProfile::profileFiles(file).size() <= 0xFFFF);
    (void)BragiProfile::partsOf(file).travel();
    (void)BragiProfile::name(file);
    (void)BragiProfile::serialIn(file);
    (void)BragiProfile::isPlain(file);
    (void)BragiProfile::propertyValues(file);
    (void)BragiProfile::effectFiles(file);
    for (const std::size_t offset : BragiProfile::effectOffsets(file))
        check(offset + 2 <= file.size());
    (void)BragiProfile::dialFiles(file);
    if (const auto light = BragiProfile::light(file, 1)) check(light->leds.size() < file.size());
    for (const auto& record : BragiProfile::assignments(file))
        check(record.bytes.size() <= file.size());
    for (const std::size_t offset : BragiProfile::actionOffsets(file))
        check(offset + 2 <= file.size());
    (void)BragiProfile::actions(file);
    (void)BragiProfile::action(file);
    (void)BragiEffect::effect(file);
    const BragiTravel::Actuation actuation(file);
    for (const int key : actuation.keys())
        (void)actuation.tenths(key);
    const BragiTravel::Trigger trigger(file);
    for (const int key : trigger.keys())
        (void)trigger.trigger(key);
}

void editEverything(const Bytes& file, const std::map<std::uint16_t, Bytes>& files,
                    std::uint8_t seed) {
    if (const auto values = BragiProfile::propertyValues(file); values && !values->empty()) {
        const std::uint16_t id = values->begin()->first;
        const auto rewritten = BragiProfile::propertiesIn({{id, 0xA5A5A5A5u}}, file);
        check(rewritten && rewritten->size() == file.size());
        check(BragiProfile::propertyValues(*rewritten)->at(id) == 0xA5A5A5A5u);
    }
    if (const auto renamed = BragiProfile::renaming(file, "Renamed"))
        check(BragiProfile::name(*renamed) == "Renamed");

    // A file shorter than its 4-byte head is rewritten with the bytes it has, and so stays
    // unreadable; the round trip is checked for every file that holds its head.
    if (const auto format = BragiAssignmentFormat::of(file); format && file.size() >= 4) {
        const int slot = seed;
        std::optional<BragiAssignment> old;
        for (const auto& record : BragiProfile::assignments(file))
            if (record.slot == slot) old = record;
        const auto record =
            format->assigning(0x6D60, InputAction::key(seed & 0x03, 0x04), slot, old);
        const Bytes assigned = BragiProfile::assignments(file, slot, record);
        check(BragiProfile::isSound(assigned, Kind::assignments));
        check(BragiProfile::assignments(assigned).back() == record);
        const Bytes cleared = BragiProfile::assignments(file, slot, format->clearing(old));
        check(BragiProfile::isSound(cleared, Kind::assignments));
        const auto actions = BragiProfile::actions(file);
        if (!actions.empty()) {
            const Bytes dropped =
                BragiProfile::assignments(file, std::set<std::uint16_t>{actions.front()});
            check(BragiProfile::isSound(dropped, Kind::assignments));
            for (const std::uint16_t id : BragiProfile::actions(dropped))
                check(id != actions.front());
        }
    }
    if (const auto keys = BragiProfile::keys(file, seed, std::nullopt))
        check(keys->size() == file.size());

    const LightEffect paint = (seed & 1) ? LightEffect(LightEffect::Kind::off)
                                         : LightEffect(LightEffect::Kind::fixed, {RGB{1, 2, 3}});
    const std::vector<int> leds{seed, seed / 2};
    if (const auto relight = BragiProfile::relight(paint, leds, file, files, {1})) {
        const Bytes list = relight->list(0x6D60);
        check(BragiProfile::effectFiles(list).size() == relight->entries.size() + 1);
        for (const auto& [id, rewritten] : relight->rewritten)
            check(BragiProfile::light(rewritten, id).has_value());
        if (relight->freshEffect) check(BragiProfile::light(*relight->freshEffect, 0).has_value());
    }

    BragiTravel::Actuation actuation(file);
    const auto keys = actuation.keys();
    (void)actuation.set(2 + seed % 37, keys);
    check(actuation.bytes().size() == file.size());
    (void)BragiTravel::Actuation(file).released(actuation, keys);
    BragiTravel::Trigger trigger(file);
    (void)trigger.set(RapidTrigger((seed & 1) != 0, 1 + seed % 10), trigger.keys());
    trigger.setContinuous((seed & 2) != 0);
    check(trigger.bytes().size() == file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::map<std::uint16_t, Bytes> files;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint16_t id = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        files[id] = Bytes(data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    const std::uint8_t seed = size > 0 ? data[0] : 0;
    for (const auto& [id, file] : files) {
        readEverything(file);
        editEverything(file, files, static_cast<std::uint8_t>(seed + id));
    }
    const BragiProfile::Read read = [&files](std::uint16_t id) -> Result<Bytes> {
        if (id == 0xFF) return fail(PeripheralError::notSupported);
        const auto file = files.find(id);
        return file == files.end() ? Bytes{} : file->second;
    };
    if (const auto loaded = BragiProfile::load(seed % 6, 1 + seed, read); loaded && *loaded) {
        const BragiProfile& profile = **loaded;
        check(profile.parts.size() == profile.files.size());
        (void)profile.stages();
        (void)profile.actuation();
        (void)profile.trigger();
    }
    (void)BragiProfile::uses(read);
    (void)BragiProfile::inputsOf(seed % 6, 255, read);
    return 0;
}
