// The write road end to end: a setter of the store reaches the Razer Bluetooth LE emulator
// through its driver on the device's worker, and the read-back publishes what it holds.
#include <gtest/gtest.h>

#include "emulators/razer/RazerBluetoothEmulator.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "razer_protocol/BluetoothCommand.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using razer::BluetoothCommand;
using razer::RazerBluetoothEmulator;
using razer::RazerBluetoothMouse;

namespace {

// The emulated mouse on its own fake clock, which its waits move.
struct RazerFixture {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<RazerBluetoothEmulator> emulator = std::make_shared<RazerBluetoothEmulator>(
        RazerBluetoothEmulator::Model{}, clock,
        [clock = clock](MonotonicClock::TimePoint until) { clock->advanceTo(until); });
    std::shared_ptr<RazerBluetoothMouse> mouse =
        RazerBluetoothMouse::make(RazerBluetoothEmulator::link(emulator), clock);
};

struct Case {
    const char* name;
    bool isLost;  // the emulator takes the DPI write and stores nothing
    int shown;
    std::optional<std::string> notice;
};

}  // namespace

TEST(DeviceStoreRazer, ADPIChangeReachesTheDeviceAndIsReadBack) {
    const Case cases[] = {
        {"stored", false, 1600, std::nullopt},
        {"not stored", true, 800, "change.rejected"},
    };
    for (const Case& c : cases) {
        RazerFixture razer;
        ASSERT_TRUE(razer.mouse) << c.name;
        if (c.isLost) {
            const Bytes payload =
                RazerBluetoothEmulator::State::standard(PeripheralKind::mouse).dpi;
            RazerBluetoothEmulator::Faults faults;
            faults.lost = {BluetoothCommand::setDPI(1600, 1600, payload)->key};
            razer.emulator->setFaults(faults);
        }
        WriteFixture f(editable(Stored::all()), razer.mouse);
        ASSERT_EQ(f.shownDPI(), 800) << c.name;
        f.store->setDPI(1600, std::nullopt);
        EXPECT_EQ(f.shownDPI(), 1600) << c.name;
        ASSERT_TRUE(f.runDrain()) << c.name;
        EXPECT_EQ(f.shownDPI(), c.shown) << c.name;
        const auto& notices = f.store->notices.get();
        EXPECT_EQ(notices.contains(f.id) ? std::optional(notices.at(f.id)) : std::nullopt, c.notice)
            << c.name;
        EXPECT_EQ(f.store->generation.get() > 0, true) << c.name;
    }
}
