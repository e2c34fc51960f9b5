/*
 * Checks how protocol entries of several catalogues merge, what the profile constructors demand,
 * and that a system device answers from what it was given. A profile that breaks a requirement
 * stops the program while it is being built, so those cases are death tests matched by a piece of
 * the message.
 */
#include <gtest/gtest.h>

#include "peripherals/contract/DriverCatalog.h"
#include "peripherals/contract/SystemDevice.h"

using namespace cobaltine;

namespace {
// Stands for any confirm step: the constructor checks ask whether there is one, not what it
// answers.
const HIDProfile::Confirm confirm = [](ReportTransport&, const ReportFormat&) -> AnyResult<bool> {
    return true;
};
}  // namespace

TEST(DriverCatalog, ProtocolsMergeAcrossCatalogues) {
    // The entries differ only in their connection, so they merge into one protocol. Connections
    // are joined in catalogue order, and both tested devices stay although their product ids are
    // equal.
    const auto entry = [](Connection c) {
        return ProtocolEntry("HID++", "Logitech", std::nullopt, {PeripheralKind::mouse}, {c},
                             {TestedDevice("G Pro", {0x046D, 1}, PeripheralKind::mouse, c,
                                           Provenance::hardware("bench"))});
    };
    DriverCatalog usb, ble;
    usb.protocols = {entry(Connection::wired)};
    ble.protocols = {entry(Connection::bluetooth)};
    const auto merged = DriverCatalog::protocolsOf({usb, ble});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].connections,
              (std::vector<Connection>{Connection::wired, Connection::bluetooth}));
    EXPECT_EQ(merged[0].tested.size(), 2u);
}

TEST(DriverCatalog, ProfileForAnyVendorNeedsConfirmAndUsage) {
    const HIDProfile valid("probe", std::nullopt, std::nullopt, 0xFF00, 1, std::nullopt, confirm,
                           {}, {});
    EXPECT_FALSE(valid.vendorID.has_value());
}

using DriverCatalogDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, so keep that ending.
TEST(DriverCatalogDeathTest, RequirementsStopTheProgram) {
    // Without a vendor id a profile needs both a confirm step and a usage; leaving out either one
    // gives the same message.
    EXPECT_DEATH(HIDProfile("p", std::nullopt, std::nullopt, 0xFF00, 1, std::nullopt, {}, {}, {}),
                 "confirm");
    EXPECT_DEATH(HIDProfile("p", std::nullopt, std::nullopt, 0xFF00, std::nullopt, std::nullopt,
                            confirm, {}, {}),
                 "confirm");
    // Product ids are assigned by each vendor, so a set of them says nothing without a vendor id.
    EXPECT_DEATH(
        HIDProfile("p", std::nullopt, std::set<int>{1}, 0xFF00, 1, std::nullopt, confirm, {}, {}),
        "no products");
    // HID profiles take vendor-defined pages such as 0xFF00, not standard ones like 0x0C.
    // UsageProfile below is the reverse and refuses 0xFF00.
    EXPECT_DEATH(HIDProfile("p", 0x1532, std::nullopt, 0x0C, 1, std::nullopt, {}, {}, {}),
                 "vendor-defined page");
    EXPECT_DEATH(HIDProfile("p", 0x1532, std::nullopt, 0xFF00, 1, HIDUsage{0x01, 2}, {}, {}, {}),
                 "low-energy");
    EXPECT_DEATH(UsageProfile("u", HIDUsage{0xFF00, 1}, {}), "standard usage");
    EXPECT_DEATH(ClassicProfile("c", {}, {}, {}), "lists services");
    // 1101 is the general serial port class, which unrelated devices offer too, so a profile
    // listing it has to name a vendor.
    EXPECT_DEATH(ClassicProfile("c", {}, {"1101"}, {}), "serial port");
}

TEST(DriverCatalog, ClassicServicesAreUpperCased) {
    const ClassicProfile bose("bose", {0x9E}, {"1101", "abcd"}, {});
    EXPECT_EQ(bose.services, (std::vector<std::string>{"1101", "ABCD"}));
}

TEST(DriverCatalog, SystemDeviceAnswersFromItsFields) {
    const PeripheralIdentity id{
        "Magic Mouse", Connection::bluetooth,     std::nullopt, std::nullopt, PeripheralKind::mouse,
        false,         ProductID{0x05AC, 0x030D}, std::nullopt};
    SystemDevice device(id, [] { return BatteryStatus{80, true}; }, {"line"});
    EXPECT_EQ(device.identify(), id);
    EXPECT_EQ(device.battery().value(), std::optional<BatteryStatus>(BatteryStatus{80, true}));
    EXPECT_EQ(device.report(), std::vector<std::string>{"line"});
}
