/*
 * Checks the driver catalogue from two sides: the fixed data it publishes and the objects its
 * factory callbacks build. The data is compared with values written out here or with the model
 * table, so an edit to the catalogue usually needs the same edit in these expectations. The
 * callbacks run against emulated devices, some called directly with a candidate or a Bluetooth
 * link, others behind a simulated HID backend, where a plugged node becomes a candidate and a
 * transport, and these a channel that identifies the device. No test shares an emulator or a
 * backend with another; what they have in common is the catalogue, which they only read.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "device_hid/Claims.h"
#include "device_hid/ControlMonitor.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/USBTransport.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/lamparray/LampArrayEmulator.h"
#include "emulators/razer/RazerBluetoothEmulator.h"
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerHidDescription.h"
#include "peripherals/contract/BluetoothBatteryDevice.h"
#include "peripherals/lamparray/LampArray.h"
#include "razer_device/Channel.h"
#include "razer_device/RazerBluetoothMouse.h"
#include "razer_device/RazerCatalog.h"
#include "razer_protocol/KnownModel.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

using DeviceKind = PeripheralKind;

// One device that a protocol is expected to list as tested. The rows below fill it by position,
// without field names, so a field moved here must move in every row too. The source of a tested
// device has no field here, because it is checked by rule and not by exact value.
struct Tried {
    std::string name;
    ProductID product;
    DeviceKind kind;
    Connection connection;
};

// The expected form of one protocol entry, also filled by position. The lists are compared as
// vectors, so the order of kinds, connections and tested devices counts, not just their contents.
struct Entry {
    std::string name;
    std::string company;
    // Compared as an optional: nullopt demands an entry without an identifier, and an empty string
    // would not match it.
    std::optional<std::string> identifier;
    std::vector<DeviceKind> kinds;
    std::vector<Connection> connections;
    std::vector<Tried> tested;
};

// Stands both as the service of the Bluetooth profile and, after "GATT ", as the identifier of the
// Bluetooth protocol entry, so the two expectations cannot drift apart.
const std::string service = "52401523-F97C-7F90-0E7F-6C6F4E36DB1C";

}  // namespace

TEST(RazerCatalog, HoldsTheControlAndBluetoothProfiles) {
    const DriverCatalog& catalog = driverCatalog();
    EXPECT_EQ(catalog.brand, "Razer");
    // The parts of the catalogue this driver leaves unfilled. A driver that starts to use one of
    // them has to change these lines.
    EXPECT_TRUE(catalog.profiles.empty());
    EXPECT_TRUE(catalog.features.empty());
    EXPECT_TRUE(catalog.usages.empty());
    EXPECT_TRUE(catalog.classic.empty());
    EXPECT_FALSE(catalog.system.has_value());

    // Exactly one control profile. The tests below take controls.front() without looking at the
    // size, so they rely on what is asserted here.
    ASSERT_EQ(catalog.controls.size(), 1u);
    const ControlProfile& control = catalog.controls.front();
    EXPECT_EQ(control.id, "razer");
    EXPECT_EQ(control.vendorID, 0x1532);
    EXPECT_EQ(control.reportLength, 90);
    EXPECT_EQ(control.anchor, (HIDUsage{0x01, 0x02}));
    EXPECT_EQ(control.lampUsage, (HIDUsage{0x59, 0x01}));
    EXPECT_EQ(control.fallbackName, "Razer");
    // Both are callbacks, and this only shows that they are set; what they build is tested further
    // down.
    EXPECT_TRUE(control.make);
    EXPECT_TRUE(control.lamps);

    ASSERT_TRUE(catalog.bluetooth.has_value());
    // The profile is reachable in two ways, inside the catalogue and through its own function, and
    // both must hold the same values. The optional is asserted first because &* on an empty one
    // would be undefined.
    for (const BluetoothProfile* profile : {&*catalog.bluetooth, &bluetoothProfile()}) {
        EXPECT_EQ(profile->manufacturers, std::set<std::string>{"Razer"});
        EXPECT_EQ(profile->vendorIDs, (std::set<int>{0x068E, 0x1532}));
        EXPECT_EQ(profile->service,
                  (BluetoothService{.service = service,
                                    .write = "52401524-F97C-7F90-0E7F-6C6F4E36DB1C",
                                    .notify = "52401525-F97C-7F90-0E7F-6C6F4E36DB1C"}));
        EXPECT_TRUE(profile->make);
        // One nameless model per Bluetooth product id of the model table, of the table's kind.
        ASSERT_EQ(profile->models.size(), KnownModel::bluetoothKinds().size());
        // With the sizes already equal, finding each id of the table in the profile proves that
        // the two hold the same ids, with none left over.
        for (const auto& [productID, kind] : KnownModel::bluetoothKinds())
            EXPECT_EQ(profile->models.at(productID), (BluetoothModel{std::nullopt, kind}));
    }
    // A fixed example beside the loop, which compares the profile with the table and would still
    // pass if both were wrong in the same way.
    EXPECT_EQ(bluetoothProfile().models.at(0x00E9).kind, DeviceKind::mouse);
    // Built once: every read gives the same value.
    EXPECT_EQ(&driverCatalog(), &catalog);
    // Compares addresses, not values: a function that built an equal profile on each call would
    // fail here.
    EXPECT_EQ(&bluetoothProfile(), &bluetoothProfile());
}

// Entries are matched by index, so the order of the catalogue is part of what is tested. The note
// checked at the end also depends on it: tested[1] of the first protocol has to be the wired
// mouse.
TEST(RazerCatalog, ListsTheThreeProtocolsWithTheirTestedDevices) {
    using enum Connection;
    const std::vector<Entry> expected{
        {"Razer HID",
         "Razer",
         std::nullopt,
         {DeviceKind::mouse, DeviceKind::keyboard},
         {wired, wireless},
         {
             {"Naga V3 Pro", {0x1532, 0x00E8}, DeviceKind::mouse, wireless},
             {"Naga V3 Pro", {0x1532, 0x00E7}, DeviceKind::mouse, wired},
             {"Viper V4 Pro", {0x1532, 0x00E6}, DeviceKind::mouse, wireless},
             {"Naga Pro", {0x1532, 0x0090}, DeviceKind::mouse, wireless},
             {"Huntsman V3 Pro Tenkeyless 8KHz", {0x1532, 0x02E6}, DeviceKind::keyboard, wired},
             {"Huntsman V3 Pro 8KHz", {0x1532, 0x02CF}, DeviceKind::keyboard, wired},
         }},
        {"Razer BLE",
         "Razer",
         "GATT " + service,
         {DeviceKind::mouse, DeviceKind::keyboard},
         {bluetooth},
         {
             {"Naga V3 Pro", {0x068E, 0x00E9}, DeviceKind::mouse, bluetooth},
             {"Naga Pro", {0x1532, 0x0092}, DeviceKind::mouse, bluetooth},
         }},
        {"HID LampArray",
         "USB-IF",
         "HID 59:01",
         {DeviceKind::keyboard, DeviceKind::mouse, DeviceKind::headset},
         {wired, wireless},
         {{"Barracuda V2 Pro", {0x1532, 0x0593}, DeviceKind::headset, wired}}},
    };

    const auto& protocols = driverCatalog().protocols;
    // Asserted, not expected, since the loop indexes both lists with the same i and a shorter
    // catalogue would be read past its end.
    ASSERT_EQ(protocols.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ProtocolEntry& entry = protocols[i];
        const Entry& want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(entry.name, want.name);
        EXPECT_EQ(entry.company, want.company);
        EXPECT_EQ(entry.identifier, want.identifier);
        EXPECT_EQ(entry.kinds, want.kinds);
        EXPECT_EQ(entry.connections, want.connections);
        ASSERT_EQ(entry.tested.size(), want.tested.size());
        for (std::size_t j = 0; j < want.tested.size(); ++j) {
            const TestedDevice& device = entry.tested[j];
            EXPECT_EQ(device.name, want.tested[j].name);
            EXPECT_EQ(device.product, want.tested[j].product);
            EXPECT_EQ(device.kind, want.tested[j].kind);
            EXPECT_EQ(device.connection, want.tested[j].connection);
            // Holds for each tested device: it was tried on real hardware, and a note says
            // something about the trial. A new row with an empty note fails.
            EXPECT_EQ(device.source.kind, Provenance::Kind::hardware);
            EXPECT_FALSE(device.source.note.empty());
        }
    }
    // The wired Naga V3 Pro was tried for its brightness alone.
    EXPECT_NE(protocols[0].tested[1].source.note.find("only the brightness"), std::string::npos);
}

TEST(RazerCatalog, ControlMakeBuildsAChannelForTheCandidate) {
    const auto device = std::make_shared<RazerEmulator>(RazerEmulator::Model::nagaV3ProWired());
    const DeviceCandidate candidate{
        .id = 7, .vendorID = 0x1532, .productID = 0x00E7, .name = "Razer Naga V3 Pro"};
    const auto made = driverCatalog().controls.front().make(device, candidate, nullptr);
    // make returns a more general pointer, so the cast is what shows that a Channel was built. A
    // null result ends the test before it is used.
    const auto channel = std::dynamic_pointer_cast<Channel>(made);
    ASSERT_NE(channel, nullptr);
    const auto identity = channel->identify();
    ASSERT_TRUE(identity.has_value());
    // The candidate carries the name with the brand in front, while the identity gives it without.
    EXPECT_EQ(identity->name, "Naga V3 Pro");
    EXPECT_EQ(identity->product, (ProductID{0x1532, 0x00E7}));
    EXPECT_EQ(identity->serialNumber, "PM2313H12345678");
}

TEST(RazerCatalog, LampsBuildARecognisedHeadsetWithoutConnection) {
    LampArrayEmulator::Model model;
    model.name = "Razer Barracuda V2 Pro - USB";
    model.vendorID = 0x1532;
    model.productID = 0x0593;
    model.lampArrayKind = 11;  // headset
    const auto lamps = driverCatalog().controls.front().lamps;

    // The interface's descriptor names the reports; an interface whose descriptor yields none
    // gets the ids known in advance, which this device uses too.
    const auto headset = std::make_shared<LampArrayEmulator>(model);
    for (const HIDInterface& interface : {headset->interface(), HIDInterface{}}) {
        const auto made = lamps(headset, headset->candidate(), interface);
        ASSERT_TRUE(made.has_value());
        const auto array = std::dynamic_pointer_cast<LampArray>(*made);
        ASSERT_NE(array, nullptr);
        // The same in both passes, so it does not tell how the ids were found; it shows that the
        // fallback for an empty interface agrees with the descriptor.
        EXPECT_EQ(array->reports(), LampArray::Reports::fixed);
        const auto identity = array->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "Barracuda V2 Pro");
        EXPECT_TRUE(identity->isRecognized);
        // A recognised product may still have no connection in its identity, even though the
        // protocol list records this one as tried on a wire.
        EXPECT_EQ(identity->connection, std::nullopt);
        EXPECT_EQ(identity->product, (ProductID{0x1532, 0x0593}));
        EXPECT_EQ(identity->kind, DeviceKind::headset);
    }

    // A LampArray of a product the model table lists takes its connection, one it does not
    // know is not recognised; the error of a device that does not answer comes back unchanged.
    model.productID = 0x00E8;
    // Only the product id has changed: the model keeps the headset's name and lamp kind, so the
    // connection found below follows from the id.
    const auto receiver = std::make_shared<LampArrayEmulator>(model);
    const auto wireless = lamps(receiver, receiver->candidate(), receiver->interface());
    ASSERT_TRUE(wireless.has_value());
    EXPECT_EQ((*wireless)->identify()->connection, Connection::wireless);

    model.productID = 0x0FFF;
    const auto stranger = std::make_shared<LampArrayEmulator>(model);
    const auto unknown = lamps(stranger, stranger->candidate(), stranger->interface());
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE((*unknown)->identify()->isRecognized);

    // The same device was built without error just above, so its silence is the only difference.
    // That lamps itself returns the error shows that it talks to the device before it hands out an
    // array.
    stranger->setFaults({.isSilent = true});
    const auto silent = lamps(stranger, stranger->candidate(), stranger->interface());
    ASSERT_FALSE(silent.has_value());
    EXPECT_EQ(silent.error(), AnyError(PeripheralError::transport));
}

// The full driver needs two things at once, a kind it handles and an exchange to send through.
// Lacking either, the link still gets an object, one that serves the battery alone, and not null.
TEST(RazerCatalog, BluetoothMakeGivesTheMouseOnlyWhereItCanWork) {
    struct Case {
        std::string name;
        DeviceKind kind;
        bool hasExchange;
        bool isMouse;  // else the battery-only device
    };
    const std::vector<Case> cases{
        {"mouse", DeviceKind::mouse, true, true},
        {"keyboard", DeviceKind::keyboard, true, true},
        {"headset admitted by vendor id", DeviceKind::headset, true, false},
        {"mouse without exchange", DeviceKind::mouse, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RazerBluetoothEmulator::Model model;
        model.vendorID = 0x1532;
        model.kind = c.kind;
        const auto device = std::make_shared<RazerBluetoothEmulator>(model);
        const BluetoothLink link = RazerBluetoothEmulator::link(device, c.hasExchange);
        const auto made = bluetoothProfile().make(link);
        ASSERT_NE(made, nullptr);
        // The keyboard row expects this class as well: despite its name it also drives keyboards.
        EXPECT_EQ(std::dynamic_pointer_cast<RazerBluetoothMouse>(made) != nullptr, c.isMouse);
        // The opposite of the line above, so each case must be exactly one of the two types.
        EXPECT_EQ(std::dynamic_pointer_cast<BluetoothBatteryDevice>(made) != nullptr, !c.isMouse);
        // The kind survives in the battery-only device too. As identify runs before the check of
        // the requests, that check covers it as well as the making.
        EXPECT_EQ(made->identify()->kind, c.kind);
        // Nothing is sent while the object is made.
        EXPECT_TRUE(device->requests().empty());
    }
}

// Either sign is enough and neither vetoes the other: the right name matches with a foreign vendor
// id, and a known vendor id matches under another name or an empty one. The name is compared with
// its case, so "razer" without an id does not match.
TEST(RazerCatalog, BluetoothProfileMatchesByManufacturerOrVendor) {
    struct Case {
        std::string manufacturer;
        std::optional<int> vendorID;
        bool matches;
    };
    const std::vector<Case> cases{
        {"Razer", std::nullopt, true},  {"Razer", 0x046D, true},
        {"Razer", 0x1532, true},        {"", 0x068E, true},
        {"Logitech", 0x068E, true},     {"Acme", 0x1532, true},
        {"razer", std::nullopt, false}, {"Acme", 0x046D, false},
        {"Acme", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bluetoothProfile().matches(c.manufacturer, c.vendorID), c.matches)
            << c.manufacturer << " " << c.vendorID.value_or(-1);
}

TEST(RazerCatalog, HostedEmulatorShowsTheControlInterfaceAndAnswersAChannel) {
    // Declared first and so destroyed last, after the transport and the channel that were made
    // from it.
    SimulatedHidBackend backend;
    const auto device = std::make_shared<RazerEmulator>(RazerEmulator::Model::nagaV3ProWired());
    const HidNode node = backend.plug(RazerHidDescription::device(device));

    const HIDInterface interface = HIDProperties::interface(node, true);
    // The usage that the control profile names as its anchor.
    EXPECT_EQ(HIDUsage(interface.usagePage, interface.usage), (HIDUsage{0x01, 0x02}));
    EXPECT_EQ(interface.featureSize, 90);
    const DeviceCandidate candidate = HIDProperties::candidate(node, "razer", 0x1532, "Razer");
    EXPECT_EQ(candidate.productID, 0x00E7);
    EXPECT_EQ(candidate.name, "Razer Naga V3 Pro");

    // The length equals the feature size read from the interface above and the report length of
    // the control profile.
    auto transport = USBTransport::make(backend, node, 90);
    ASSERT_TRUE(transport.has_value());
    const auto made = driverCatalog().controls.front().make(
        std::shared_ptr<ControlTransport>(std::move(*transport)), candidate, nullptr);
    const auto identity = made->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->firmware, "1.05");
    EXPECT_EQ(identity->serialNumber, "PM2313H12345678");
    EXPECT_EQ(identity->unit, UnitKey(0x1532, 0x00E7, "PM2313H12345678"));

    // The keyboard's interface shows the keyboard collection with the same control report.
    const auto keyboard =
        std::make_shared<RazerEmulator>(RazerEmulator::Model::highFrequencyKeyboard());
    const HIDInterface keys =
        HIDProperties::interface(backend.plug(RazerHidDescription::device(keyboard)), true);
    EXPECT_EQ(HIDUsage(keys.usagePage, keys.usage), (HIDUsage{0x01, 0x06}));
    EXPECT_EQ(keys.featureSize, 90);
}

TEST(RazerCatalog, RoadOfAWiredMouse) {
    // The simulated backend hosts the emulator as a Naga V3 Pro on its cable.
    const auto backend = std::make_shared<SimulatedHidBackend>();
    const auto device = std::make_shared<RazerEmulator>(RazerEmulator::Model::nagaV3ProWired());
    backend->plug(RazerHidDescription::device(device));

    // The source of the catalogue's control profile, claiming with the Razer catalogue.
    const DriverCatalog& catalog = driverCatalog();
    // Claims gets a callback that grants every permission, so none can keep the device from being
    // offered.
    ControlMonitor source(backend, catalog.controls.front(), nullptr,
                          Claims({catalog}, [](SystemPermission) { return true; }));
    // Guards the offered list, which the callback writes and the test reads, possibly on different
    // threads.
    std::mutex lock;
    std::vector<DeviceCandidate> offered;
    // Each call replaces the list instead of adding to it, so what remains is the latest report.
    source.start([&](std::vector<DeviceCandidate> candidates) {
        std::lock_guard guard(lock);
        offered = std::move(candidates);
    });
    (void)source.detection(DeviceCandidate{});  // runs after what the backend reported
    std::vector<DeviceCandidate> candidates;
    {
        // Copies the list under the lock and lets go at once, so the lock is not held while the
        // candidate is opened.
        std::lock_guard guard(lock);
        candidates = offered;
    }
    // One device is plugged in, so one candidate is due; front() below needs at least that.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x00E7);

    // Opening it builds a Channel over the USB transport, which identifies the emulator.
    const auto opened = source.peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    const auto channel = std::dynamic_pointer_cast<Channel>(*opened);
    ASSERT_NE(channel, nullptr);
    const auto identity = channel->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Naga V3 Pro");
    EXPECT_EQ(identity->firmware, "1.05");
    EXPECT_EQ(identity->serialNumber, "PM2313H12345678");
    EXPECT_EQ(identity->unit, UnitKey(0x1532, 0x00E7, "PM2313H12345678"));
    // The emulator records what reaches it, so this shows that opening and identifying went
    // through to the device.
    EXPECT_FALSE(device->requests().empty());
}
