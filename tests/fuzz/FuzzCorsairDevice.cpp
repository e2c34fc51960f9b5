// Runs the Corsair device object's reads and writes against a Bragi emulator whose state comes
// from the input. The first byte chooses the report length (bit 0: 512, else 64), the framing
// (bit 1: classic), the cable or a receiver (bit 2), whether the mouse behind the receiver
// answers (bit 3), whether the device object is told it is a known model (bit 4), and bit 5
// starts from a Corsair device with the factory files of the analog keyboard (bit 6: of the
// mouse) for the input to change. Then come property values, each a 2-byte property id and a
// 4-byte value, for the peripheral (ids with bit 15 set go to the receiver), ended by a zero id;
// after it, files, each a 2-byte file id, a 2-byte length and that many bytes (fewer when the
// input ends first). identify, battery, the power, sensor and switch states and their writes
// must not abort, read out of bounds or hang, and what they answer must keep its bounds; the
// rewrite of every setting key must leave the files as they were whenever it succeeds, and a
// profile created and deleted again must leave the other files as they were. An empty file
// counts as no file there, as it does for the device's file store.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "emulators/corsair/CorsairFactoryFiles.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The device's files without the empty ones: the file store counts an empty file as free, and
// every reader takes it for an absent one.
std::map<std::uint16_t, Bytes> withContent(std::map<std::uint16_t, Bytes> files) {
    std::erase_if(files, [](const auto& file) { return file.second.empty(); });
    return files;
}

std::uint32_t fourBytesAt(const std::uint8_t* data) {
    return static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
           static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t flags = data[0];
    BragiEmulator::Config config;
    config.length = (flags & 1) ? 512 : 64;
    config.framing = (flags & 2) ? BragiEmulator::Framing::classic
                                 : BragiEmulator::Framing::sessions;
    config.isWired = (flags & 4) == 0;
    config.behind =
        (flags & 8) ? BragiEmulator::Peripheral::asleep : BragiEmulator::Peripheral::paired;
    if (flags & 0x20) {
        const int product = (flags & 0x40) ? 0x2B1C : 0x2B31;
        config.peripheral[0x0011] = 0x1B1C;
        config.peripheral[0x0012] = static_cast<std::uint32_t>(product);
        config.peripheral[0x006E] = 0;
        config.files = CorsairFactoryFiles::files(product, 3, "FUZZ1");
    }
    std::size_t at = 1;
    while (at + 6 <= size) {
        const auto id = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        if (id == 0) break;
        const std::uint32_t value = fourBytesAt(data + at + 2);
        if (id & 0x8000) {
            config.receiver[id & 0x7FFF] = value;
        } else {
            config.peripheral[id] = value;
        }
        at += 6;
    }
    at += 2;
    while (at + 4 <= size) {
        const auto id = static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
        const std::size_t length = std::min<std::size_t>(
            {static_cast<std::size_t>(data[at + 2] | data[at + 3] << 8), size - at - 4, 4096});
        config.files[id] = Bytes(data + at + 4, data + at + 4 + length);
        config.hiddenOutsideHost = {0x000D, 0x000E};
        at += 4 + length;
    }

    const int length = config.length;
    auto device = std::make_shared<BragiEmulator>(std::move(config));
    auto clock = std::make_shared<StepClock>();
    device->setElapse([clock](Seconds span) { clock->advance(span); });
    CorsairPeripheral peripheral(
        device, length, "CORSAIR Fuzz USB Receiver", (flags & 4) != 0, (flags & 16) != 0,
        std::make_shared<MemoryOriginals>(), "S/../1",
        [clock](Seconds span) { clock->advance(span); }, clock);

    if (auto identity = peripheral.identify()) {
        if (identity->unit) check(identity->unit->serial.value_or("").find('/') == std::string::npos);
    }
    if (auto battery = peripheral.battery(); battery && *battery) {
        check((*battery)->percent >= 0 && (*battery)->percent <= 100);
    }
    if (auto power = peripheral.powerState()) {
        if (const auto idle = power->settings.find(PowerSetting::idle);
            idle != power->settings.end()) {
            check(idle->second.value >= 0);
            for (const int seconds : idle->second.values())
                (void)peripheral.setPower(PowerSetting::idle, seconds);
        }
        (void)peripheral.setPowerActive(PowerSetting::idle, true);
        (void)peripheral.setPower(PowerSwitch::saving, true);
    }
    if (auto sensor = peripheral.sensorState()) {
        for (const auto& [setting, adjustable] : sensor->settings) {
            if (setting == SensorSetting::angle) check(adjustable.value >= 0);
            (void)peripheral.setSensor(setting, adjustable.value);
        }
    }
    if (auto switches = peripheral.switchState()) {
        for (const auto& [setting, adjustable] : switches->settings)
            (void)peripheral.setSwitch(setting, adjustable.value == 0 ? 1 : 0);
    }
    (void)peripheral.kept();
    (void)peripheral.report();

    if (auto stored = peripheral.storedProfile(); stored && *stored) {
        const BragiProfile& profile = **stored;
        check(profile.index >= 0 && static_cast<std::size_t>(profile.index) < profile.files.size());
        check(profile.files.size() <= BragiProfile::profileLimit);
        check(profile.parts.size() == profile.files.size());
    }
    if (auto state = peripheral.profileState(); state && *state) {
        const ProfileState& profiles = **state;
        check(std::ranges::find(profiles.stored, profiles.active) != profiles.stored.end());
        check(profiles.creatable.size() <= 1 && profiles.deletable.size() <= 1);
        for (const int deletable : profiles.deletable)
            check(deletable != profiles.active);
    }
    for (int position = -1; position <= static_cast<int>(BragiProfile::profileLimit); ++position)
        (void)peripheral.inputs(position);
    if (auto slots = peripheral.slotLimit()) check(*slots == 32 || *slots == 255);
    (void)peripheral.ownKeys();
    if (auto copies = peripheral.copies(); copies && *copies) {
        check((*copies)->product >= 0 && (*copies)->product <= 0xFFFF);
        check((*copies)->originals.prefix().find('/') == std::string::npos);
        const auto& stored = (*copies)->stored;
        const auto name = CorsairPeripheral::namer((*copies)->originals, (*copies)->product,
                                                   stored.index, stored);
        for (const std::uint16_t id : stored.files)
            check(CorsairPeripheral::file(name(id)) == id);
    }
    peripheral.forget();
    (void)peripheral.storedProfile();

    // Probing writes: a rewrite that succeeds wrote every file back as it was.
    for (const Stored& key : Stored::all()) {
        const auto files = withContent(device->files());
        if (peripheral.rewrite(key)) check(withContent(device->files()) == files);
    }
    (void)peripheral.persistent();
    (void)peripheral.restarting();

    // Profile management: a profile created and deleted again leaves every other file as it was
    // and the list naming the same profiles; a restore never aborts.
    if (auto state = peripheral.profileState(); state && *state && !(*state)->creatable.empty()) {
        const auto listed = [](const std::map<std::uint16_t, Bytes>& all) {
            auto files = withContent(all);
            const auto list = files[BragiProfile::listFile];
            files.erase(BragiProfile::listFile);
            return std::pair(BragiProfile::profileFiles(list), files);
        };
        const auto before = listed(device->files());
        const int created = (*state)->creatable.front();
        if (peripheral.createProfile(created) && peripheral.deleteProfile(created))
            check(listed(device->files()) == before);
    }
    (void)peripheral.restoreOriginal();
    return 0;
}
