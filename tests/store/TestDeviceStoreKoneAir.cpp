// The road of a ROCCAT Kone Pro Air through its receiver: the registered sources open it from the
// simulated HID backend with the originals folder they were given, and the store writes a DPI
// change through it; what the store reads back and publishes is what the emulator holds. Over
// Bluetooth LE the catalogue names the mouse and opens its battery alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "device_hid/BluetoothSource.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/turtle_beach/KoneAirHidDescription.h"
#include "peripherals/EnumNames.h"
#include "peripherals/contract/BluetoothBatteryDevice.h"
#include "runtime/ThreadExecutor.h"
#include "tests/store/SourceOpened.h"
#include "tests/store/StoreFixture.h"
#include "tests/store/WriteFixture.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"
#include "turtle_beach_device/TurtleBeachMouse.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using turtlebeach::KoneAirEmulator;

namespace {

// The Kone Pro Air the source of `profile` offers once it has heard of the node, opened.
SourceOpened koneAirOpened(const std::shared_ptr<KoneAirEmulator>& emulator,
                           const std::filesystem::path& originals, const std::string& profile) {
    return sourceOpened(drivers(), {turtlebeach::KoneAirHidDescription::device(emulator)},
                        originals, profile);
}

}  // namespace

TEST(DeviceStoreKoneAir, ADPIChangeThroughTheReceiverReachesTheMouseAndIsReadBack) {
    KoneAirEmulator::Model model;
    model.isWireless = true;
    const auto emulator = std::make_shared<KoneAirEmulator>(model);
    TemporaryFolder originals;
    const SourceOpened opened = koneAirOpened(emulator, originals.store(), "turtlebeach-receiver");
    const auto& mouse = opened.device;
    const auto kone = std::dynamic_pointer_cast<turtlebeach::TurtleBeachMouse>(mouse);
    ASSERT_NE(kone, nullptr);
    EXPECT_EQ(kone->unit(), "KA0001");
    // Opening identifies it first: until then it knows no product to file originals under.
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity) << toText(identity.error());
    WriteFixture f(editable(Stored::all()), mouse);
    ASSERT_EQ(f.shownDPI(), 800);  // stage 2 of the factory's stages

    f.store->setDPI(3200, std::nullopt);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(emulator->block(1, 0)[6], 64);  // stage 2: 3200 / 50
    EXPECT_EQ(f.shownDPI(), 3200);
    EXPECT_FALSE(f.store->notices.get().contains(f.id));
    EXPECT_TRUE(std::filesystem::exists(originals.store() / "kone-1e7d-KA0001-p1"));
}

TEST(DeviceStoreKoneAir, TheCableSourceOpensItToo) {
    const auto emulator = std::make_shared<KoneAirEmulator>();
    TemporaryFolder originals;
    const SourceOpened opened = koneAirOpened(emulator, originals.store(), "turtlebeach");
    const auto& mouse = opened.device;
    ASSERT_NE(std::dynamic_pointer_cast<turtlebeach::TurtleBeachMouse>(mouse), nullptr);
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity) << toText(identity.error());
    EXPECT_EQ(identity->name, "Kone Pro Air");
    EXPECT_EQ(identity->connection, Connection::wired);
}

TEST(DeviceStoreKoneAir, OverBluetoothLowEnergyItIsNamedAndShowsItsBatteryOnly) {
    SimulatedPeripheral peripheral;
    peripheral.identifier = "kone";
    peripheral.name = "ROCCAT Kone Air";
    peripheral.address = 0xE4'12'34'56'78'9A;
    peripheral.vendorID = 0x1E7D;
    peripheral.productID = 0x2C8A;
    peripheral.battery = 58;
    auto central =
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth"));
    central->add(peripheral);
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(std::make_shared<LowEnergyHidNode>(peripheral, PeripheralKind::mouse));

    StoreFixture f;
    f.sources = {std::make_shared<BluetoothSource>(
        std::vector<BluetoothProfile>{*turtlebeach::driverCatalog().bluetooth}, std::nullopt,
        central, backend)};
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->links.get().empty() && f.store->inFlight.empty(); }, Seconds{10}));
    const DeviceStore::Link& link = f.store->links.get().front();
    EXPECT_NE(std::dynamic_pointer_cast<BluetoothBatteryDevice>(link.peripheral), nullptr);
    const auto identity = link.worker->sync([&] { return link.peripheral->identify(); });
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Kone Pro Air");
    EXPECT_EQ(identity->kind, PeripheralKind::mouse);
    const auto battery = link.worker->sync([&] { return link.peripheral->battery(); });
    ASSERT_TRUE(battery && *battery);
    EXPECT_EQ((*battery)->percent, 58);
}
