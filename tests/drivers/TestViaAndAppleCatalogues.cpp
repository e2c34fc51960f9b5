/*
 * Checks the contents of the VIA and Apple driver catalogues, then how those entries behave once
 * claims and sources are built from them. The first two tests compare catalogue fields directly.
 * The claims test passes made-up interfaces with a vendor id through the rules of the full driver
 * registry and compares the owning profile. The last test runs a simulated Bluetooth LE keyboard
 * through real sources, from announcement and HID node to an opened device, and waits for the
 * candidate because it arrives asynchronously.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apple_device/AppleCatalog.h"
#include "device_hid/Claims.h"
#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "runtime/ThreadExecutor.h"
#include "tests/device_hid/HidDevices.h"
#include "via_device/Via.h"
#include "via_device/ViaCatalog.h"
#include "via_device/ViaGenericKeyboard.h"
#include "via_device/ViaKeyboard.h"

using namespace cobaltine;

namespace {

// Answers true for any location, so the ownership results below turn on vendor and usage and not
// on a location still being incomplete.
const IsComplete cataloguesEveryLocation = [](std::int64_t) { return true; };

// A USB interface on the VIA page whose output reports hold `output` bytes.
SeenInterface viaInterface(int productID, int output, int usagePage = 0xFF60) {
    // The key 7 set below is what the expected owner maps in the claims test refer to. The usage
    // page goes into both the primary field and the usage list, which must agree for the interface
    // to describe one collection.
    HIDInterface interface;
    interface.transport = "USB";
    interface.number = 1;
    interface.usagePage = usagePage;
    interface.usage = 0x61;
    interface.inputSize = 32;
    interface.outputSize = output;
    interface.usages = {HIDUsage(usagePage, 0x61)};
    return SeenInterface{.key = 7, .location = 20, .productID = productID, .interface = interface};
}

// Claims over the full registry, with a permission check that grants everything, so no result
// depends on the permissions of the machine running the test.
Claims registeredClaims() {
    return Claims(drivers(), [](SystemPermission) { return true; });
}

}  // namespace

TEST(ViaCatalogue, ListsBothKeyboardProfilesBluetoothAndTheProtocol) {
    const DriverCatalog& keychron = via::driverCatalog();
    // Compares addresses, not contents: two calls must return the same object.
    EXPECT_EQ(&keychron, &via::driverCatalog());  // built once
    EXPECT_EQ(keychron.brand, "Keychron");
    ASSERT_EQ(keychron.profiles.size(), 2u);
    const HIDProfile& full = keychron.profiles[0];
    EXPECT_EQ(full.id, "keychron");
    EXPECT_EQ(full.vendorID, 0x3434);
    // The vendor is fixed but no product list is given, so a keyboard of this vendor does not need
    // its own entry to match.
    EXPECT_EQ(full.productIDs, std::nullopt);
    EXPECT_EQ(full.usagePage, 0xFF60);
    EXPECT_EQ(full.usage, 0x61);
    EXPECT_EQ(full.lowEnergy, std::nullopt);
    EXPECT_FALSE(full.confirm);
    EXPECT_EQ(full.format(32), via::Via::format());
    EXPECT_EQ(full.format(64), via::Via::format());
    // Marks the lower edge of the format choice: output sizes 32 and 64 both get the VIA format,
    // while 31 gets none.
    EXPECT_EQ(full.format(31), std::nullopt);
    const HIDProfile& generic = keychron.profiles[1];
    EXPECT_EQ(generic.id, "via");
    EXPECT_EQ(generic.vendorID, std::nullopt);
    EXPECT_EQ(generic.usagePage, 0xFF60);
    EXPECT_EQ(generic.usage, 0x61);
    // This profile names no vendor and can match a keyboard of any maker, so unlike the first one
    // it asks for confirmation.
    EXPECT_TRUE(generic.confirm);
    EXPECT_EQ(generic.format(32), via::Via::genericFormat());
    EXPECT_EQ(generic.format(31), std::nullopt);
    EXPECT_TRUE(keychron.controls.empty() && keychron.features.empty() && keychron.usages.empty() &&
                keychron.classic.empty());
    EXPECT_EQ(keychron.system, std::nullopt);

    // Over Bluetooth LE a B1 Pro is a battery-only keyboard named "B1 Pro".
    ASSERT_TRUE(keychron.bluetooth.has_value());
    const BluetoothProfile& bluetooth = *keychron.bluetooth;
    EXPECT_EQ(bluetooth.manufacturers, std::set<std::string>{"Keychron"});
    EXPECT_EQ(bluetooth.vendorIDs, std::set<int>{0x3434});
    EXPECT_EQ(bluetooth.models,
              (std::map<int, BluetoothModel>{
                  {0x071B, BluetoothModel{.name = "B1 Pro", .kind = PeripheralKind::keyboard}}}));
    EXPECT_EQ(bluetooth.service, std::nullopt);
    EXPECT_FALSE(bluetooth.make);  // the source's battery-only device

    ASSERT_EQ(keychron.protocols.size(), 1u);
    const ProtocolEntry& entry = keychron.protocols[0];
    EXPECT_EQ(entry.name, "VIA (Keychron Launcher)");
    EXPECT_EQ(entry.company, "Keychron");
    EXPECT_EQ(entry.identifier, "HID FF60:61");
    EXPECT_EQ(entry.kinds, std::vector<PeripheralKind>{PeripheralKind::keyboard});
    EXPECT_EQ(entry.connections,
              (std::vector<Connection>{Connection::wired, Connection::wireless}));
    ASSERT_EQ(entry.tested.size(), 1u);
    EXPECT_EQ(entry.tested[0].name, "B1 Pro");
    EXPECT_EQ(entry.tested[0].product, (ProductID{0x3434, 0x071B}));
    EXPECT_EQ(entry.tested[0].kind, PeripheralKind::keyboard);
    EXPECT_EQ(entry.tested[0].connection, Connection::wired);
    EXPECT_EQ(entry.tested[0].source.kind, Provenance::Kind::hardware);
}

TEST(AppleCatalogue, ListsAppleDevicesOnlyWithTheSystemsBattery) {
    const DriverCatalog& apple = apple::driverCatalog();
    // The local reference has the same name as the namespace. This still compiles because a name
    // followed by :: is looked up among namespaces and types, so the variable is passed over.
    EXPECT_EQ(&apple, &apple::driverCatalog());
    EXPECT_EQ(apple.brand, "Apple");
    EXPECT_TRUE(apple.profiles.empty() && apple.controls.empty() && apple.features.empty() &&
                apple.usages.empty() && apple.classic.empty());
    EXPECT_EQ(apple.bluetooth, std::nullopt);
    ASSERT_TRUE(apple.system.has_value());
    EXPECT_EQ(apple.system->id, "apple");
    // The same two vendor ids come back in the claims test, where interfaces carrying them must
    // end up without an owner.
    EXPECT_EQ(apple.system->vendorIDs, (std::vector<int>{0x05AC, 0x004C}));
    EXPECT_EQ(apple.system->brands, std::vector<std::string>{"Apple"});
    ASSERT_EQ(apple.protocols.size(), 1u);
    const ProtocolEntry& entry = apple.protocols[0];
    EXPECT_EQ(entry.name, "IOKit");
    EXPECT_EQ(entry.company, "Apple");
    EXPECT_EQ(entry.identifier, std::nullopt);
    EXPECT_EQ(entry.kinds,
              (std::vector<PeripheralKind>{PeripheralKind::mouse, PeripheralKind::keyboard,
                                           PeripheralKind::trackpad}));
    EXPECT_EQ(entry.connections,
              (std::vector<Connection>{Connection::wired, Connection::bluetooth}));
    EXPECT_TRUE(entry.tested.empty());
}

// (Output reports under 32 bytes get no format from either profile, so the source that owns such
// an interface cannot open it: see the formats above.)
TEST(ViaCatalogue, ClaimsVendorAndOtherVIAInterfacesButNotAppleOnes) {
    const Claims claims = registeredClaims();
    // The vendor id has its own field because a SeenInterface, as built above, carries a product
    // id but no vendor.
    struct Case {
        std::string name;
        int vendorID;
        SeenInterface seen;
        Claims::Owners owners;
    };
    // The first two rows have the same usage page and usage and differ in vendor and product.
    // 0x3434 fits both profiles and must go to the vendor's own, \"keychron\", while 0x1209 fits
    // just the generic \"via\". An empty map means that nobody claims the interface.
    const std::vector<Case> cases{
        {"a Keychron keyboard", 0x3434, viaInterface(0x071B, 32), {{7, "keychron"}}},
        {"another vendor's VIA keyboard", 0x1209, viaInterface(0x5601, 32), {{7, "via"}}},
        {"an Apple interface on the VIA page", 0x004C, viaInterface(0x0267, 32), {}},
        {"an Apple interface on the VIA page by cable", 0x05AC, viaInterface(0x0267, 32), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(claims.owners({c.seen}, c.vendorID, cataloguesEveryLocation), c.owners) << c.name;
    EXPECT_EQ(claims.brand(0x3434), "Keychron");
    EXPECT_TRUE(claims.system().contains(0x004C));
    EXPECT_TRUE(claims.system().contains(0x05AC));
}

// A B1 Pro over Bluetooth LE: the Bluetooth LE source joins its announcement and HID node, and the
// catalogue's profile opens it as the source's battery-only keyboard named "B1 Pro".
TEST(ViaCatalogue, OpensAB1ProOverBluetoothAsABatteryOnlyKeyboard) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    auto central =
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth"));
    // One record feeds both the central and the HID node, so the address and the ids agree on both
    // sides and the source can recognise them as one device.
    SimulatedPeripheral peripheral;
    peripheral.identifier = "b1-pro";
    peripheral.name = "Keychron B1 Pro";
    peripheral.address = 0xD4'3A'2C'11'22'33;
    peripheral.vendorID = 0x3434;
    peripheral.productID = 0x071B;
    peripheral.battery = 77;
    central->add(peripheral);
    (void)backend->plug(std::make_shared<LowEnergyHidNode>(peripheral, PeripheralKind::keyboard));

    // Built from the VIA catalogue alone instead of the whole registry, so no other brand's
    // catalogue takes part in the result.
    auto sources = deviceSources({via::driverCatalog()}, nullptr,
                                 std::make_shared<cobaltine::testing::MemoryConfirmations>(),
                                 backend, central,
                                 std::make_shared<SimulatedClassicPlatform>(
                                     std::make_shared<ThreadExecutor>(".classic")));
    const auto ble = std::find_if(sources.begin(), sources.end(),
                                  [](const auto& source) { return source->id() == "ble"; });
    ASSERT_NE(ble, sources.end());
    std::mutex lock;
    std::vector<DeviceCandidate> offered;
    (*ble)->start([&](std::vector<DeviceCandidate> candidates) {
        std::lock_guard guard(lock);
        offered = std::move(candidates);
    });
    // The candidate is delivered through an executor with its own thread, so the test polls for it
    // and gives up after 10 seconds instead of hanging. The size assertion below then reports an
    // expired wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Returns a copy made under the lock, so callers can inspect the list while the callback
    // replaces the original.
    const auto listed = [&] {
        std::lock_guard guard(lock);
        return offered;
    };
    while (listed().empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto candidates = listed();
    ASSERT_EQ(candidates.size(), 1u);
    auto device = (*ble)->peripheral(candidates[0]);
    ASSERT_TRUE(device.has_value());
    const auto identity = (*device)->identify();
    ASSERT_TRUE(identity.has_value());
    // The peripheral announces itself as \"Keychron B1 Pro\", so the shorter name shows that the
    // model entry for product 0x071B was used.
    EXPECT_EQ(identity->name, "B1 Pro");
    EXPECT_EQ(identity->kind, PeripheralKind::keyboard);
    EXPECT_EQ(identity->connection, Connection::bluetooth);
    // A null cast shows that the device is not the VIA protocol driver, even though the catalogue
    // also holds VIA profiles for this vendor.
    EXPECT_EQ(dynamic_cast<via::ViaKeyboard*>(device->get()), nullptr);
    const auto battery = (*device)->battery();
    // Two layers are checked in order: whether the read succeeded, then whether it brought a
    // level. The && keeps the inner check from running on a failed read.
    ASSERT_TRUE(battery.has_value() && battery->has_value());
    EXPECT_EQ((*battery)->percent, 77);
}
