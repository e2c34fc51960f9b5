// Runs the Corsair device object's reads and writes against a Bragi emulator whose state comes
// from the input: the first byte chooses the report length (bit 0: 512, else 64), the framing
// (bit 1: classic), the cable or a receiver (bit 2) and whether the mouse behind the receiver
// answers (bit 3); then come property values, each a 2-byte property id and a 4-byte value, for
// the peripheral (ids with bit 15 set go to the receiver), with a file (id 0x6D60) holding what
// is left after a zero id. identify, battery, the power, sensor and switch states and their
// writes must not abort, read out of bounds or hang, and what they answer must keep its bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "corsair_device/CorsairPeripheral.h"
#include "emulators/corsair/BragiEmulator.h"
#include "tests/fuzz/MemoryOriginals.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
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
    if (at + 2 < size) {
        const std::size_t rest = std::min<std::size_t>(size - at - 2, 4096);
        config.files[0x6D60] = Bytes(data + at + 2, data + at + 2 + rest);
        config.hiddenOutsideHost = {0x000D, 0x000E};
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
    return 0;
}
