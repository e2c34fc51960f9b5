/*
 * Takes one mouse through the whole Bluetooth LE path: from a fake BlueZ device and a simulated
 * HID node to an announced candidate, its battery level and a vendor request with its reply. The
 * HID side comes from the simulated backend and the GATT side from the bench's central;
 * BluetoothSource brings the two together. Announcements arrive through a callback, so the test
 * waits on a condition variable before it uses the link that the profile's factory was given.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/device_hid/BluetoothBench.h"
#include "tests/device_hid/linux/BluezBench.h"

namespace cobaltine {
namespace {

// The Bluetooth LE source on the BlueZ central and the simulated HID backend: a mouse's HID node
// whose HID_UNIQ is the fake BlueZ device's address is joined to that device, surveyed and
// announced joined; its vendor exchange writes to BlueZ and hears its notifications.
TEST(BluezSource, AMouseIsJoinedThroughBluezAndExchangesOverItsVendorService) {
    testing::BluezBench bench;
    ASSERT_TRUE(bench.bluez.start());
    bench.bluez.addAdapter("hci0");
    // The number is the same address as the text C0:FF:EE:00:00:01 below; if the two differed, the
    // node and the BlueZ device could not be joined.
    const SimulatedPeripheral hid =
        testing::benchPeripheral("unused", "Razer Orochi V2", 0xC0FFEE000001);
    const std::string mouse =
        bench.connectedDevice("hci0", "C0:FF:EE:00:00:01", "Razer Orochi V2",
                              {testing::bluezHid, testing::bluezBattery, testing::bluezInformation,
                               testing::bluezVendor});
    bench.bluez.update(mouse, "org.bluez.Device1",
                       {{"Modalias", std::string("usb:v1532p00AAd0001")}});
    bench.bluez.addBattery(mouse, 80);
    const std::string service = bench.bluez.addService(mouse, "service0010", testing::bluezVendor);
    bench.bluez.addCharacteristic(service, "char0011", testing::bluezVendorWrite, {"write"});
    const std::string notify =
        bench.bluez.addCharacteristic(service, "char0013", testing::bluezVendorNotify, {"notify"});

    // Shared because the factory below is copied into the source along with the profile; through
    // this holder both sides see the same link.
    auto made = std::make_shared<std::optional<BluetoothLink>>();
    BluetoothProfile profile;
    profile.manufacturers = {"Razer"};
    profile.vendorIDs = {testing::benchVendor};
    profile.service = testing::benchService;
    profile.make = [made](const BluetoothLink& link) {
        *made = link;
        return std::make_shared<BluetoothBatteryDevice>(link);
    };
    const auto backend = std::make_shared<SimulatedHidBackend>();
    const auto source = std::make_shared<BluetoothSource>(std::vector<BluetoothProfile>{profile},
                                                          std::nullopt, bench.central, backend);
    std::mutex lock;
    std::condition_variable changed;
    std::vector<DeviceCandidate> announced;
    source->start([&](std::vector<DeviceCandidate> list) {
        // The callback may run on another thread than the test's, so the list is replaced under
        // the lock and the waiter woken.
        std::lock_guard guard(lock);
        announced = std::move(list);
        changed.notify_all();
    });
    (void)backend->plug(std::make_shared<LowEnergyHidNode>(hid, PeripheralKind::mouse));

    const DeviceCandidate candidate = testing::candidateOf(hid);
    {
        // The predicate is checked before waiting as well, so an announcement that came earlier is
        // not missed. The list must equal exactly this one candidate.
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] {
            return announced == std::vector<DeviceCandidate>{candidate};
        }));
    }
    EXPECT_EQ(source->detection(candidate),
              std::vector<std::string>{"bluetooth announcement joined"});
    ASSERT_TRUE(source->peripheral(candidate));
    ASSERT_TRUE(made->has_value());
    EXPECT_EQ((*made)->percent(), 80);
    const auto exchange = (*made)->exchange;
    ASSERT_TRUE(exchange);

    const Bytes request{0x00, 0x1F, 0x00, 0x00, 0x00, 0x02, 0x00, 0x84};
    ASSERT_TRUE(exchange->write(request));
    // Looked up without waiting: `write` must not return before WriteValue has reached BlueZ.
    // Paths nest, so the characteristic lies below the mouse's path.
    const auto writes = bench.bluez.arguments(mouse + "/service0010/char0011", "WriteValue");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][0].bytes(), request);

    // The value may arrive before `receive` is called, so the exchange has to keep it until then.
    bench.bluez.update(notify, "org.bluez.GattCharacteristic1",
                       {{"Value", Bytes{0x02, 0x1F, 0x84}}});
    const auto reply = exchange->receive(Seconds{5});
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, (Bytes{0x02, 0x1F, 0x84}));
    // Empties the holder that the profile's factory shares, so it no longer keeps the link alive.
    made->reset();
}

}  // namespace
}  // namespace cobaltine
