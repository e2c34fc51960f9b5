/*
 * Runs the store against an emulated LampArray device plugged into a simulated HID backend, and
 * compares what it lists with the emulator's own model.
 */
#include <gtest/gtest.h>

#include "device_hid/UsageMonitor.h"
#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/lamparray/LampArrayEmulator.h"
#include "peripherals/contract/DriverCatalog.h"
#include "peripherals/lamparray/LampArray.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

// The road of a LampArray device: the simulated backend reports it, the usage source offers it,
// the store opens it on its own worker, reads it whole and lists it.
TEST(DeviceStoreEndToEnd, DiscoversOpensReadsAndListsALampArray) {
    const auto emulator = std::make_shared<LampArrayEmulator>();
    const LampArrayEmulator::Model& model = emulator->model();
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(std::make_shared<EmulatedFeatureDevice>(
        emulator,
        usbNode(model.vendorID, 0x400, 0, {0}, emulator->interface().descriptor, model.name)));

    StoreFixture f;
    // The sources are set before the store starts; the permission callback answers true to
    // whatever is asked, so no claim depends on the system running the test.
    f.sources = {std::make_shared<UsageMonitor>(
        backend, UsageProfile::lampArray(),
        Claims({DriverCatalog::standard()}, [](SystemPermission) { return true; }))};
    f.store->start();
    // Both conditions are needed: with nothing discovered yet, an empty inFlight alone could end
    // the wait before any device was opened. The wait fails after five seconds.
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->candidates.empty() && f.store->inFlight.empty(); }, Seconds{5}));

    const auto devices = f.store->devices();
    // Stops the test here on any other count, because devices[0] is read next.
    ASSERT_EQ(devices.size(), 1u);
    const auto& device = devices[0];
    EXPECT_EQ(device.id, "lamparray." + f.store->candidates[0].address());
    EXPECT_EQ(device.vendorID, model.vendorID);
    ASSERT_TRUE(device.state.lighting.has_value());
    EXPECT_FALSE(f.store->links.get()[0].isPartial);
    EXPECT_TRUE(f.store->answered.get().contains(f.store->candidates[0]));
}
