/*
 * Drives SystemMonitor against a simulated HID backend and checks which plugged nodes it lists,
 * how it groups them and what an opened device reports. The fixture builds the monitor in one of
 * two variants: with a system profile, or with the claims of a catalogue, in which case it lists
 * what those claims leave over. A test plugs nodes first, then calls listed(), which starts the
 * monitor and waits for its detection, and passes a listed candidate to open(). Backend, listener
 * and monitor live together in the fixture, and their order there matters for destruction.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/HIDError.h"
#include "device_hid/SystemMonitor.h"
#include "emulators/hid/EchoHidDevice.h"
#include "peripherals/contract/SystemDevice.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int systemVendor = 0x1532;
// Page 0x01 with usage 0x02 is HID's mouse and with 0x06 its keyboard; pages from 0xFF00 up are
// vendor-defined, so the third descriptor says nothing about the kind of device.
const Bytes systemMouse = collection({0x01, 0x02}, {input(1, 8)});
const Bytes systemKeyboard = collection({0x01, 0x06}, {input(2, 8)});
const Bytes systemVendorOnly = collection({0xFF00, 0x01}, {input(3, 8)});
// Shares page 0xFF00 with systemVendorOnly but has another usage, so a node with that descriptor
// does not offer this channel.
constexpr HIDUsage systemFeatureChannel{0xFF00, 0x02};
// What the Razer catalogue's feature profile owns: feature reports 5 and 6 of 64 and 20 bytes.
const Bytes owned = collection(systemFeatureChannel, {feature(5, 63), feature(6, 19)});

// Claims with a single feature profile. Its format counts the id byte, so 64 and 20 here match the
// 63 and 19 data bytes of `owned`.
Claims razerClaims() {
    DriverCatalog catalog;
    catalog.brand = "Razer";
    catalog.features = {FeatureProfile(
        "razer-features", systemVendor, std::nullopt, systemFeatureChannel,
        FeatureFormat({{5, 64}, {6, 20}}), std::nullopt, false,
        [](std::shared_ptr<FeatureExchange>, DeviceCandidate, HIDInterface,
           std::shared_ptr<OriginalStore>) { return std::make_shared<MadeDevice>(); })};
    // Grants whatever permission is asked for, so the claims do not depend on the machine that
    // runs the test.
    return Claims({catalog}, [](SystemPermission) { return true; });
}

struct SystemMonitorFixture {
    // The argument types pick the variant: a Claims object after the vendor makes the unclaimed
    // monitor, a SystemProfile the system one. `backend` and `heard` are declared before `source`,
    // so both exist by now.
    explicit SystemMonitorFixture(bool isUnclaimed) {
        if (isUnclaimed)
            source = std::make_unique<SystemMonitor>(backend, systemVendor, razerClaims());
        else
            source = std::make_unique<SystemMonitor>(
                backend, SystemProfile{"apple", {systemVendor}, {"Razer"}}, systemVendor);
    }

    // Hands back the emulated device so that a test can change its state, such as the battery
    // levels, after the monitor has seen it.
    std::shared_ptr<EchoHidDevice> plug(HidNodeProperties properties) {
        auto device = std::make_shared<EchoHidDevice>(std::move(properties));
        (void)backend->plug(device);
        return device;
    }

    // Can be called again after more nodes are plugged: each call starts the source with a
    // listener of the same `heard`, and last() then gives the newest list. The empty candidate
    // given to detection() only serves to wait.
    std::vector<DeviceCandidate> listed() {
        source->start(heard.listener());
        (void)source->detection(DeviceCandidate{});
        return heard.last();
    }

    // Returns null, with a test failure recorded, when the opening fails, and null as well when
    // the peripheral is no SystemDevice; check the result before using it.
    std::shared_ptr<SystemDevice> open(const DeviceCandidate& candidate) {
        auto device = source->peripheral(candidate);
        EXPECT_TRUE(device.has_value());
        return device ? std::dynamic_pointer_cast<SystemDevice>(*device) : nullptr;
    }

    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    Heard heard;  // outlives the source, whose queue tells it
    std::unique_ptr<SystemMonitor> source;
};

// A device with one interface at location 0x100. The USB details are dropped for other transports,
// so that a Bluetooth node does not carry them.
HidNodeProperties withTransport(std::string transport, Bytes descriptor = systemMouse) {
    HidNodeProperties p =
        usbNode(systemVendor, 0x100, 0, {0}, std::move(descriptor), "Razer Orochi");
    p.transport = std::move(transport);
    if (p.transport != "USB") p.usb.reset();
    return p;
}

}  // namespace

TEST(SystemMonitor, ListsExternalDevicesOfAKnownTransportAndKind) {
    HidNodeProperties builtIn = withTransport("USB");
    // Differs from the first row of the table by this flag alone, so the flag must be what keeps
    // the device off the list.
    builtIn.isBuiltIn = true;
    // Each row holds the result expected of both variants. They differ only for Bluetooth LE,
    // which the system variant lists and the unclaimed one does not.
    const struct {
        const char* what;
        HidNodeProperties properties;
        bool bySystem;
        bool byUnclaimed;
    } rows[] = {
        {"a USB mouse", withTransport("USB"), true, true},
        {"a Bluetooth keyboard", withTransport("Bluetooth", systemKeyboard), true, true},
        {"a Bluetooth LE mouse", withTransport(std::string(HIDInterface::lowEnergy)), true, false},
        {"a built-in mouse", builtIn, false, false},
        {"another transport", withTransport("I2C"), false, false},
        {"no transport", withTransport(""), false, false},
        {"vendor-only usages", withTransport("USB", systemVendorOnly), false, false},
    };
    for (const auto& row : rows) {
        // A new fixture for each of the 7 rows and 2 variants, 14 in all, keeps one row's device
        // out of the next row's list.
        for (const bool isUnclaimed : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (isUnclaimed ? ", unclaimed" : ", system"));
            SystemMonitorFixture f(isUnclaimed);
            f.plug(row.properties);
            EXPECT_EQ(f.listed().size(), (isUnclaimed ? row.byUnclaimed : row.bySystem) ? 1u : 0u);
        }
    }
}

// Four nodes at two locations make two candidates: interfaces 0, 1 and 2 at 0x100 belong together,
// and 0x200 stands alone although vendor and name are the same.
TEST(SystemMonitor, GroupsInterfacesIntoOneCandidatePerPhysicalDevice) {
    SystemMonitorFixture f(false);
    f.plug(usbNode(systemVendor, 0x100, 0, {0, 1, 2}, systemKeyboard, "Razer Orochi"));
    f.plug(usbNode(systemVendor, 0x100, 1, {0, 1, 2}, systemMouse, "Razer Orochi"));
    // On its own such an interface is not listed, but beside a mouse and a keyboard it counts as
    // part of the device: the report below says 3 interfaces.
    f.plug(usbNode(systemVendor, 0x100, 2, {0, 1, 2}, systemVendorOnly, "Razer Orochi"));
    f.plug(usbNode(systemVendor, 0x200, 0, {0}, systemMouse, "Razer Orochi"));
    const auto listed = f.listed();
    ASSERT_EQ(listed.size(), 2u);
    // The candidate's id must not depend on which interface is seen first, so it is compared with
    // the smallest registry id among the plugged nodes.
    const auto lowest = std::ranges::min(f.backend->nodes(), {}, [](const HidNode& n) {
                            return n.properties.registryID;
                        }).properties.registryID;
    EXPECT_EQ(listed[0].id, lowest);
    // The source joins the profile's id and the vendor in hexadecimal: "apple" and 0x1532 give
    // "apple-1532".
    EXPECT_EQ(listed[0].source, "apple-1532");

    const auto device = f.open(listed[0]);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->report(),
              (std::vector<std::string>{"system USB 1532:84 interfaces 3", "system battery -"}));
    // The star unwraps the result of the call; what remains is an empty optional. A device without
    // a battery level is thus a successful reading, not an error.
    EXPECT_EQ(*device->battery(), std::nullopt);
    const PeripheralIdentity identity = *device->identify();
    // The brand is cut from the front of the name: "Razer Orochi" becomes "Orochi".
    EXPECT_EQ(identity.name, "Orochi");
    EXPECT_EQ(identity.connection, Connection::wired);
    EXPECT_EQ(identity.kind, PeripheralKind::mouse);  // a boot-sized keyboard beside a mouse
    EXPECT_TRUE(identity.isRecognized);
    EXPECT_EQ(identity.product, (ProductID{systemVendor, 0x84}));
    EXPECT_EQ(identity.serialNumber, std::nullopt);
    // Every opening makes a new object.
    EXPECT_NE(f.open(listed[0]), device);
    // Only one node was plugged at 0x200, so the second candidate counts one interface.
    EXPECT_EQ(f.open(listed[1])->report().front(), "system USB 1532:84 interfaces 1");
}

// The level is not fixed at opening: it follows the device while the monitor exists and is empty
// afterwards, even though the opened object lives on.
TEST(SystemMonitor, TheBatteryIsReadWhenAskedWhileTheMonitorLives) {
    SystemMonitorFixture f(false);
    HidNodeProperties p = withTransport("Bluetooth");
    p.serialNumber = "AA:BB";
    const auto echo = f.plug(p);
    // 140 cannot be a percentage, so the report below must show 80.
    echo->setBatteryLevels({140, 80});
    const auto listed = f.listed();
    ASSERT_EQ(listed.size(), 1u);
    const auto device = f.open(listed[0]);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->report(), (std::vector<std::string>{"system Bluetooth 1532:84 interfaces 1",
                                                          "system battery 80"}));
    EXPECT_EQ(device->identify()->connection, Connection::bluetooth);
    // The serial number loses its separators: "AA:BB" is reported as "AABB".
    EXPECT_EQ(device->identify()->serialNumber, "AABB");
    // Changed after the opening, so reading 35 proves that battery() asks again instead of
    // repeating the 80.
    echo->setBatteryLevels({35});
    EXPECT_EQ(*device->battery(), (std::optional(BatteryStatus{35, std::nullopt})));
    // The test still holds `device`. With the monitor gone, battery() must still return, and with
    // no value.
    f.source.reset();
    EXPECT_EQ(*device->battery(), std::nullopt);
}

// One interface claimed by the catalogue keeps its whole location off the list, and a location
// waits until the interfaces it announces are all there.
TEST(SystemMonitor, TheUnclaimedVariantLeavesClaimedAndIncompleteLocations) {
    SystemMonitorFixture f(true);
    // A mouse beside an interface the feature profile owns.
    f.plug(usbNode(systemVendor, 0x100, 0, {0, 1}, systemMouse, "Razer Orochi"));
    f.plug(usbNode(systemVendor, 0x100, 1, {0, 1}, owned, "Razer Orochi"));
    // A mouse whose second interface has not arrived.
    f.plug(usbNode(systemVendor, 0x200, 0, {0, 1}, systemMouse, "Razer Basilisk"));
    EXPECT_TRUE(f.listed().empty());

    // Completes interfaces 0 and 1 at 0x200, so that location appears now, while 0x100 stays
    // hidden because of its claimed interface.
    f.plug(usbNode(systemVendor, 0x200, 1, {0, 1}, systemKeyboard, "Razer Basilisk"));
    const auto listed = f.listed();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].location, 0x200);
    EXPECT_EQ(listed[0].source, "unclaimed-1532");
    const auto device = f.open(listed[0]);
    ASSERT_NE(device, nullptr);
    // The system variant reports its device as recognized; this one does not, though it still
    // shortens the name.
    EXPECT_FALSE(device->identify()->isRecognized);
    EXPECT_EQ(device->identify()->name, "Basilisk");
    EXPECT_EQ(f.source->brands(), std::vector<std::string>{"Razer"});
}

TEST(SystemMonitor, ACandidateNoLongerListedIsNotFound) {
    SystemMonitorFixture f(false);
    f.plug(withTransport("USB"));
    auto candidate = f.listed().front();
    // Everything else in the candidate is still right, so the failure shows that the location
    // takes part in the lookup.
    candidate.location = 0x999;
    const auto opened = f.source->peripheral(candidate);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(HIDError::from(opened.error()), HIDError::notFound());
}
