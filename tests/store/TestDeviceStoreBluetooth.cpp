// The Bluetooth LE road end to end: the HID node of a Razer mouse and its peripheral among the
// system's, the Bluetooth LE source joining and surveying them on its own queue, the store
// opening the driver over the GATT transport and reading it.
#include <gtest/gtest.h>

#include "device_hid/BluetoothSource.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/razer/RazerBluetoothEmulator.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "razer_device/RazerCatalog.h"
#include "runtime/ThreadExecutor.h"
#include "tests/store/RazerBluetoothPeripheral.h"
#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(DeviceStoreBluetooth, OpensARazerMouseOverGattAndReadsIt) {
    const auto emulator = std::make_shared<razer::RazerBluetoothEmulator>();
    const auto& model = emulator->model();
    const SimulatedPeripheral peripheral =
        razerPeripheral(emulator, "naga", 0xF0'12'34'56'78'9A, 64);

    auto central =
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth"));
    central->add(peripheral);
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(std::make_shared<LowEnergyHidNode>(peripheral, model.kind));

    StoreFixture f;
    f.sources = {std::make_shared<BluetoothSource>(
        std::vector<BluetoothProfile>{razer::bluetoothProfile()}, std::nullopt, central, backend)};
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->links.get().empty() && f.store->inFlight.empty(); }, Seconds{10}));

    const DeviceStore::Link& link = f.store->links.get().front();
    EXPECT_EQ(link.candidate.source, "ble");
    EXPECT_NE(std::dynamic_pointer_cast<razer::RazerBluetoothMouse>(link.peripheral), nullptr);
    const auto identity = link.worker->sync([&] { return link.peripheral->identify(); });
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, model.name);
    EXPECT_EQ(identity->connection, Connection::bluetooth);
    ASSERT_TRUE(link.device.state.pointer.has_value());
    EXPECT_EQ(link.device.state.pointer->dpi, 800);
    EXPECT_FALSE(central->written("naga").empty());
}

// The settings page reads the Bluetooth LE source's access through the store; without such a
// source nothing has been decided.
TEST(DeviceStoreBluetooth, AccessIsTheBluetoothSourcesAndUndeterminedWithoutOne) {
    StoreFixture f;
    f.store->start();
    f.executor.runUntilIdle();
    EXPECT_EQ(f.store->bluetoothAccess(), BluetoothSource::Access::undetermined);

    auto central = std::make_shared<SimulatedCentral>(
        std::make_shared<ThreadExecutor>(".bluetooth"), BluetoothCentral::State::poweredOn,
        BluetoothCentral::Authorization::denied);
    StoreFixture denied;
    denied.sources = {std::make_shared<BluetoothSource>(std::vector<BluetoothProfile>{},
                                                        std::nullopt, central,
                                                        std::make_shared<SimulatedHidBackend>())};
    denied.store->start();
    denied.executor.runUntilIdle();
    EXPECT_EQ(denied.store->bluetoothAccess(), BluetoothSource::Access::denied);
    central->setAuthorization(BluetoothCentral::Authorization::allowedAlways);
    EXPECT_EQ(denied.store->bluetoothAccess(), BluetoothSource::Access::granted);
}
