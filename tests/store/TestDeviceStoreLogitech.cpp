// The road of a Logitech mouse behind its receiver: the simulated backend shows the receiver's
// HID++ node and, at the same USB location, the child node the kernel's receiver driver makes for
// the paired mouse; the sources the registry builds offer both, and the store opens one device,
// on the receiver's node (the lower registry id), identifies it and reads its battery.
#include <gtest/gtest.h>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "peripherals/files/OriginalFiles.h"
#include "runtime/ThreadExecutor.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using logitech::LogitechEmulator;

TEST(DeviceStoreLogitech, OpensAMouseBehindItsReceiverOnceOnTheReceiversNode) {
    constexpr std::int64_t location = 0x0015'2000;
    const auto receiver = LogitechEmulator::receiver();
    // The child node answers as the mouse itself would, so opening it would show in its requests.
    const auto child = LogitechEmulator::direct();
    HidNodeProperties childNode = child->properties(location);
    childNode.productID = 0x4099;
    childNode.product = "PRO X Superlight 2";

    auto backend = std::make_shared<SimulatedHidBackend>();
    const HidNode receiverNode =
        backend->plug(EmulatedReportDevice::make(receiver, receiver->properties(location)));
    (void)backend->plug(EmulatedReportDevice::make(child, childNode));

    StoreFixture f;
    f.sources = deviceSources(
        drivers(), std::make_shared<OriginalFiles>(f.folder.store()),
        std::make_shared<MemoryConfirmations>(), backend,
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->links.get().empty() && f.store->inFlight.empty(); }, Seconds{10}));
    ASSERT_TRUE(f.settled());

    ASSERT_EQ(f.store->links.get().size(), 1u);
    const DeviceStore::Link& link = f.store->links.get().front();
    EXPECT_EQ(link.candidate.productID, receiverNode.properties.productID);
    EXPECT_NE(std::dynamic_pointer_cast<logitech::LogitechMouse>(link.peripheral), nullptr);
    EXPECT_EQ(link.device.vendorID, 0x046D);
    ASSERT_TRUE(link.device.battery.has_value());
    EXPECT_EQ(link.device.battery->percent, 80);
    EXPECT_FALSE(receiver->requests().empty());
    EXPECT_TRUE(child->requests().empty());

    const auto identity = link.worker->sync([&] { return link.peripheral->identify(); });
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "PRO X Superlight 2");
    EXPECT_EQ(identity->connection, Connection::wireless);
}
