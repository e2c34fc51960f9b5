/*
 * Pins down the rules that match interfaces to profiles, without devices or threads: a case is an
 * interface description and the expected answer. Builders make profiles and report descriptors
 * whose lengths fit each other, and the cases then vary a usage, a length, a report id or the
 * transport. Report, feature and usage profiles are asked about one interface at a time. Control
 * profiles also go through chosen, which looks at all interfaces of a location together, because
 * the role of one depends on its neighbours.
 */
#include <gtest/gtest.h>

#include <map>

#include "Descriptors.h"
#include "device_hid/ProfileSelection.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr HIDUsage mouse{0x01, 0x02};
constexpr HIDUsage keyboard{0x01, 0x06};
constexpr HIDUsage consumer{0x0C, 0x01};
constexpr HIDUsage lampArray{0x59, 0x01};
constexpr HIDUsage vendor{0xFF00, 0x01};
constexpr HIDUsage vendor2{0xFF00, 0x02};
constexpr HIDUsage lowEnergyChannel{0xFF01, 0x02};

// Reports 1 and 2 of 20 bytes each way, when the interface's output reports are long enough.
HIDProfile::Format twentyBytes() {
    // Gives no format when the interface's output reports are too short: 20 fits and 19 does not.
    // The ids stand in descending order so that a test can tell the lowest id from the first
    // listed.
    return [](int outputLength) { return ReportFormat(20, {20}, {2, 1}).fitting(outputLength); };
}

HIDProfile reportProfile(std::optional<int> usage = 0x01,
                         std::optional<std::set<int>> productIDs = std::nullopt) {
    // By default any product of the vendor fits, and usage 0x01 must be among the declared ones.
    // The low-energy usage is always set, so the same profile serves USB and Bluetooth LE cases.
    return HIDProfile("vendor.reports", 0x1532, std::move(productIDs), 0xFF00, usage,
                      lowEnergyChannel, {}, twentyBytes(), {});
}

// The Bluetooth LE layout the profile looks for: reports of 19 data bytes plus the id byte.
Bytes lowEnergyReports(std::initializer_list<std::uint8_t> ids, std::uint8_t inputBytes = 19) {
    Bytes all;
    for (const std::uint8_t id : ids) {
        // The lengths leave out the id byte: 19 makes a report of 20 bytes, as the format wants,
        // and 18 makes one of 19, which does not fit.
        const Bytes one = collection(lowEnergyChannel, {input(id, inputBytes), output(id, 19)});
        // Collections follow in the order of the given ids, so a test can put report 2 ahead of
        // report 1.
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

FeatureProfile featureProfile(bool isLowEnergy = false,
                              std::optional<EventFormat> events = std::nullopt) {
    // Lengths in the format count the id byte, so 65 and 17 here belong to 64 and 16 data bytes in
    // the descriptor.
    return FeatureProfile("vendor.features", 0x1B1C, std::set<int>{0x1B, 0x2B}, vendor,
                          FeatureFormat({{3, 65}, {4, 17}}), std::move(events), isLowEnergy, {});
}

// Feature reports 3 and 4 in the vendor collection; `extra` adds another collection.
Bytes featureDescriptor(std::uint8_t fourBytes = 16, Bytes extra = {}) {
    return joined({collection(vendor, {feature(3, 64), feature(4, fourBytes)}), extra});
}

ControlProfile controlProfile() {
    ControlProfile profile;
    profile.id = "vendor.control";
    profile.vendorID = 0x1532;
    // Feature reports of at least this size mark a control interface at an anchored location;
    // lamps have to stay below it.
    profile.reportLength = 90;
    profile.anchor = mouse;
    profile.lampUsage = lampArray;
    return profile;
}

HIDInterface controlInterface(HIDUsage primary, int featureSize) {
    // The single usage given is also the primary one, which decides whether the interface can be
    // an anchor.
    return usbInterface({primary}, featureSize);
}

const IsComplete everyLocation = [](std::int64_t) { return true; };

using Role = ControlProfile::Role;

}  // namespace

TEST(HIDProfileSelection, UsbInterfacesByPageAndUsageBluetoothByReportLayout) {
    const Bytes layout = lowEnergyReports({1});
    struct Case {
        const char* name;
        HIDProfile profile;
        SeenInterface interface;
        bool selected;
    };
    // On USB all declared usages must lie on the profile's page, and a usage set in the profile
    // must be among them. On Bluetooth LE the declared usages do not count: a mouse with the right
    // report layout is selected, and a vendor page without that layout is not.
    const Case cases[] = {
        {"all on the page", reportProfile(), seen(0, 1, usbInterface({vendor, vendor2})), true},
        {"page mixed with another", reportProfile(), seen(0, 1, usbInterface({vendor, mouse})),
         false},
        {"no usages", reportProfile(), seen(0, 1, usbInterface({})), false},
        {"usage missing", reportProfile(0x03), seen(0, 1, usbInterface({vendor, vendor2})), false},
        {"any usage", reportProfile(std::nullopt), seen(0, 1, usbInterface({vendor2})), true},
        {"product listed", reportProfile(0x01, std::set<int>{7}),
         seen(0, 1, usbInterface({vendor}), 7), true},
        {"product not listed", reportProfile(0x01, std::set<int>{7}),
         seen(0, 1, usbInterface({vendor}), 8), false},
        {"Bluetooth LE layout, standard usages", reportProfile(),
         seen(0, 1, lowEnergyInterface({mouse, lowEnergyChannel}, 20, layout)), true},
        {"Bluetooth LE on the page but without the layout", reportProfile(),
         seen(0, 1, lowEnergyInterface({vendor}, 20, {})), false},
        {"Bluetooth LE output reports too short for the format", reportProfile(),
         seen(0, 1, lowEnergyInterface({vendor}, 19, layout)), false},
        {"Bluetooth LE input of another length", reportProfile(),
         seen(0, 1, lowEnergyInterface({vendor}, 20, lowEnergyReports({1}, 18))), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selects(c.profile, c.interface), c.selected) << c.name;
}

TEST(HIDProfileSelection, ReportTakesTheLowestMatchingID) {
    const HIDProfile profile = reportProfile();
    const auto both = report(profile, lowEnergyInterface({vendor}, 20, lowEnergyReports({2, 1})));
    ASSERT_TRUE(both.has_value());
    // Both the descriptor and the format name 2 before 1, so the result follows the number and not
    // either order.
    EXPECT_EQ(both->id, 1);
    EXPECT_EQ(both->format, ReportFormat(20, {20}, {2, 1}));
    // Report 1 of the wrong length leaves report 2.
    const Bytes mixed = joined(
        {collection(lowEnergyChannel, {input(1, 18), output(1, 19)}), lowEnergyReports({2})});
    // Input report 1 is 18 + 1 = 19 bytes where the format takes only 20, so the lowest id that
    // fits is 2.
    EXPECT_EQ(report(profile, lowEnergyInterface({vendor}, 20, mixed))->id, 2);
    // Off Bluetooth LE, and for a profile without a low-energy usage, there is no report.
    HIDInterface wired = lowEnergyInterface({vendor}, 20, lowEnergyReports({1}));
    // Only the transport changes; the descriptor still holds a fitting report, which shows that
    // the transport alone rules it out.
    wired.transport = "USB";
    EXPECT_EQ(report(profile, wired), std::nullopt);
    const HIDProfile wiredOnly("wired", 0x1532, std::nullopt, 0xFF00, 1, std::nullopt, {},
                               twentyBytes(), {});
    EXPECT_EQ(report(wiredOnly, lowEnergyInterface({vendor}, 20, lowEnergyReports({1}))),
              std::nullopt);
}

TEST(HIDProfileSelection, PermissionToListenFollowsTheDeclaredPages) {
    const HIDProfile profile = reportProfile();
    const Bytes layout = lowEnergyReports({1});
    using P = std::optional<SystemPermission>;
    // One standard page beside the vendor's is enough to need the permission.
    EXPECT_EQ(permission(profile, seen(0, 1, lowEnergyInterface({mouse, vendor}, 20, layout))),
              P(SystemPermission::inputMonitoring));
    // With no usages declared it cannot be shown that the interface is vendor-only, so the
    // permission is asked for as well.
    EXPECT_EQ(permission(profile, seen(0, 1, lowEnergyInterface({}, 20, layout))),
              P(SystemPermission::inputMonitoring));
    EXPECT_EQ(permission(profile, seen(0, 1, lowEnergyInterface({vendor, vendor2}, 20, layout))),
              std::nullopt);
    // Without a report there is nothing to listen to.
    EXPECT_EQ(permission(profile, seen(0, 1, usbInterface({mouse, vendor}, 0, layout))),
              std::nullopt);
}

TEST(FeatureProfileSelection, ReportsOfTheChannelWithExactLengths) {
    // Id 3 is also a feature report of the profile and id 5 is not. The pair separates a clash of
    // ids from the mere presence of an input report.
    const Bytes mouseInput3 = collection(mouse, {input(3, 4)});
    const Bytes mouseInput5 = collection(mouse, {input(5, 4)});
    auto offUSB = usbInterface({vendor}, 0, featureDescriptor());
    // A missing interface number alone keeps an interface from counting as USB, whatever its
    // descriptor says.
    offUSB.number = std::nullopt;
    struct Case {
        const char* name;
        FeatureProfile profile;
        SeenInterface interface;
        bool selected;
    };
    // Each feature report must be present with its exact length: 15 data bytes make report 4 16
    // bytes long, not 17, and the interface is refused. A shared input id matters only when the
    // interface also declares other pages; a vendor-only one may reuse id 3. The profile's
    // transport must match too, in both directions.
    const Case cases[] = {
        {"vendor-only", featureProfile(),
         seen(0, 1, usbInterface({vendor}, 0, featureDescriptor()), 0x1B), true},
        {"no interface number", featureProfile(), seen(0, 1, offUSB, 0x1B), false},
        {"product not listed", featureProfile(),
         seen(0, 1, usbInterface({vendor}, 0, featureDescriptor()), 0x1C), false},
        {"a report of another length", featureProfile(),
         seen(0, 1, usbInterface({vendor}, 0, featureDescriptor(15)), 0x1B), false},
        {"a report missing", featureProfile(),
         seen(0, 1, usbInterface({vendor}, 0, collection(vendor, {feature(3, 64)})), 0x1B), false},
        {"mixed pages, a report id also used for input", featureProfile(),
         seen(0, 1, usbInterface({vendor, mouse}, 0, featureDescriptor(16, mouseInput3)), 0x1B),
         false},
        {"mixed pages, input on other ids", featureProfile(),
         seen(0, 1, usbInterface({vendor, mouse}, 0, featureDescriptor(16, mouseInput5)), 0x1B),
         true},
        {"vendor-only may share ids with input", featureProfile(),
         seen(0, 1, usbInterface({vendor}, 0, featureDescriptor(16, mouseInput3)), 0x1B), true},
        {"Bluetooth LE profile, USB interface", featureProfile(true),
         seen(0, 1, usbInterface({vendor}, 0, featureDescriptor()), 0x1B), false},
        {"Bluetooth LE profile and interface", featureProfile(true),
         seen(0, 1, lowEnergyInterface({vendor}, 0, featureDescriptor()), 0x1B), true},
        {"USB profile, Bluetooth LE interface", featureProfile(),
         seen(0, 1, lowEnergyInterface({vendor}, 0, featureDescriptor()), 0x1B), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selects(c.profile, c.interface), c.selected) << c.name;
}

TEST(FeatureProfileSelection, HearsASiblingWithTheEventReports) {
    // The event length of 16 counts the id byte, so 15 data bytes fit and the 14 tried below do
    // not.
    const FeatureProfile profile = featureProfile(false, EventFormat(vendor2, {{5, 16}}));
    const Bytes events = collection(vendor2, {input(5, 15)});
    EXPECT_TRUE(hears(profile, usbInterface({vendor2}, 0, events)));
    EXPECT_FALSE(hears(profile, usbInterface({vendor2}, 0, collection(vendor2, {input(5, 14)}))));
    // The interface declares vendor2, but its report sits in the vendor collection, so a report of
    // the right id and length is still not an event report.
    EXPECT_FALSE(hears(profile, usbInterface({vendor2}, 0, collection(vendor, {input(5, 15)}))));
    EXPECT_FALSE(hears(profile, lowEnergyInterface({vendor2}, 0, events)));
    auto offUSB = usbInterface({vendor2}, 0, events);
    offUSB.number = std::nullopt;
    EXPECT_FALSE(hears(profile, offUSB));
    // A profile without an event format has nothing to hear, even from a sibling that would fit
    // another profile.
    EXPECT_FALSE(hears(featureProfile(), usbInterface({vendor2}, 0, events)));
    // One unnumbered event report.
    const FeatureProfile unnumbered = featureProfile(false, EventFormat(vendor2, 8, {{0, {0x02}}}));
    // Without an id there is no extra byte, so the length of 8 equals the 8 data bytes.
    EXPECT_TRUE(hears(unnumbered, usbInterface({vendor2}, 0, collection(vendor2, {input(0, 8)}))));
}

TEST(UsageProfileSelection, FeatureReportsWithinTheUsageAndNoSharedInput) {
    const UsageProfile profile("lamparray", lampArray, {});
    const Bytes lamps = collection(lampArray, {feature(1, 22), feature(6, 10)});
    // Shares id 1 with the first lamp report, which is enough to refuse the interface. Keyboard
    // usages alone do not refuse it, as the first case shows.
    const Bytes keyboardInput1 = collection(keyboard, {input(1, 8)});
    auto offUSB = usbInterface({keyboard, lampArray}, 0, lamps);
    offUSB.number = std::nullopt;
    struct Case {
        const char* name;
        HIDInterface interface;
        bool selected;
    };
    const Case cases[] = {
        {"lamp array", usbInterface({keyboard, lampArray}, 0, lamps), true},
        {"usage not declared", usbInterface({keyboard}, 0, lamps), false},
        {"no feature reports", usbInterface({lampArray}, 0, collection(lampArray, {})), false},
        {"no descriptor", usbInterface({lampArray}), false},
        {"a report id also used for input",
         usbInterface({keyboard, lampArray}, 0, joined({keyboardInput1, lamps})), false},
        {"no interface number", offUSB, false},
        {"Bluetooth LE", lowEnergyInterface({lampArray}, 0, lamps), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selects(profile, seen(0, 1, c.interface)), c.selected) << c.name;
    // Returned lengths include the id byte: 22 becomes 23 and 10 becomes 11.
    EXPECT_EQ(reports(profile, usbInterface({lampArray}, 0, lamps)),
              (ReportLengths{{1, 23}, {6, 11}}));
}

TEST(ControlProfileSelection, AnchorAndLamps) {
    const ControlProfile profile = controlProfile();
    EXPECT_TRUE(isAnchor(profile, controlInterface(mouse, 91)));
    // The first usage is the primary one. A mouse in second place makes no anchor.
    EXPECT_FALSE(isAnchor(profile, usbInterface({keyboard, mouse})));
    EXPECT_TRUE(isLamps(profile, usbInterface({keyboard, lampArray}, 16)));
    // A feature size of 90 reaches the control report length, so the interface is no longer taken
    // for lamps.
    EXPECT_FALSE(isLamps(profile, usbInterface({keyboard, lampArray}, 90)));
    // The size would allow lamps here, but the primary usage is the mouse, and an anchor is never
    // lamps.
    EXPECT_FALSE(isLamps(profile, usbInterface({mouse, lampArray}, 16))) << "an anchor";
    ControlProfile dark = profile;
    dark.lampUsage = std::nullopt;
    EXPECT_FALSE(isLamps(dark, usbInterface({keyboard, lampArray}, 16)));
}

TEST(ControlProfileSelection, ChosenRoles) {
    // A mouse at location 20 and a headset at location 30.
    const SeenInterface mouseAnchor = seen(0, 20, controlInterface(mouse, 91));
    const SeenInterface mouseKeys = seen(1, 20, controlInterface(keyboard, 0));
    // Not an anchor itself, but large enough for control reports; it becomes a control interface
    // only because an anchor shares location 20.
    const SeenInterface mouseVendor = seen(2, 20, controlInterface({0x01, 0x80}, 91));
    const SeenInterface headset = seen(3, 30, controlInterface(consumer, 0));
    const SeenInterface headsetLamps = seen(4, 30, usbInterface({lampArray}, 16));
    SeenInterface mouseAnchorOnly = mouseAnchor;
    // With no room for control reports the interface can still be picked, but only as an anchor.
    mouseAnchorOnly.interface.featureSize = 0;
    SeenInterface lowEnergyAnchor = mouseAnchor;
    lowEnergyAnchor.interface.transport = std::string(HIDInterface::lowEnergy);
    SeenInterface unnumberedAnchor = mouseAnchor;
    unnumberedAnchor.interface.number = std::nullopt;

    // These stand for devices whose interfaces have not all been seen yet: a location that answers
    // false is still incomplete.
    const auto except20 = [](std::int64_t location) { return location != 20; };
    const auto only0 = [](std::int64_t location) { return location == 0; };
    struct Case {
        const char* name;
        std::vector<SeenInterface> seen;
        IsComplete isComplete;
        std::vector<ChosenInterface> expected;
    };
    // An anchored location gives the control role to interfaces with feature size 90 or more, so
    // keys 0 and 2 are chosen and key 1, with size 0, is not. Only if there is none does the
    // anchor with the lowest key stand in, as key 5 does before key 7. Lamps come last, for
    // locations without an anchor. Control interfaces are chosen even while a device is
    // incomplete, but anchors and lamps wait, since a better interface may still appear. Location
    // 0 never yields a control role.
    const Case cases[] = {
        {"mouse and headset",
         {mouseAnchor, mouseKeys, mouseVendor, headset, headsetLamps},
         everyLocation,
         {{0, Role::control}, {2, Role::control}, {4, Role::lamps}}},
        {"in key order, whatever the given order",
         {headsetLamps, mouseVendor, headset, mouseKeys, mouseAnchor},
         everyLocation,
         {{0, Role::control}, {2, Role::control}, {4, Role::lamps}}},
        {"no anchor at the location", {mouseKeys, mouseVendor}, everyLocation, {}},
        {"anchor alone", {mouseAnchorOnly}, everyLocation, {{0, Role::anchor}}},
        {"a control interface beside a small anchor",
         {mouseAnchorOnly, seen(1, 20, controlInterface({0x01, 0x80}, 90))},
         everyLocation,
         {{1, Role::control}}},
        {"two anchors at one location",
         {seen(7, 20, controlInterface(mouse, 0)), seen(5, 20, controlInterface(mouse, 0))},
         everyLocation,
         {{5, Role::anchor}}},
        {"anchor at location 0",
         {seen(0, 0, controlInterface(mouse, 0))},
         only0,
         {{0, Role::anchor}}},
        {"location 0 makes no control interface",
         {seen(0, 0, controlInterface(mouse, 91))},
         only0,
         {{0, Role::anchor}}},
        {"incomplete device: control interfaces only",
         {mouseAnchor, mouseVendor, seen(3, 20, usbInterface({lampArray}, 16)),
          seen(8, 40, controlInterface(mouse, 0))},
         [](std::int64_t location) { return location != 20 && location != 40; },
         {{0, Role::control}, {2, Role::control}}},
        {"incomplete anchor and lamps wait",
         {mouseAnchorOnly, headsetLamps},
         [](std::int64_t) { return false; },
         {}},
        {"no anchor or lamps at an incomplete location",
         {mouseAnchorOnly, seen(1, 20, usbInterface({lampArray}, 16)), headsetLamps},
         except20,
         {{4, Role::lamps}}},
        {"anchor takes the location before lamps",
         {mouseAnchorOnly, seen(1, 20, usbInterface({lampArray}, 16))},
         everyLocation,
         {{0, Role::anchor}}},
        {"Bluetooth LE and numberless interfaces are not USB",
         {lowEnergyAnchor, unnumberedAnchor},
         everyLocation,
         {}},
    };
    for (const Case& c : cases) {
        // The comparison includes the order, so results must come out sorted by key even when the
        // input is not.
        EXPECT_EQ(chosen(controlProfile(), c.seen, c.isComplete), c.expected) << c.name;
    }
}

TEST(ControlProfileSelection, NoLampRoleWithoutLampUsage) {
    ControlProfile dark = controlProfile();
    // The same interface gets the lamp role as key 4 in the cases above; taking the lamp usage
    // away leaves nothing to choose.
    dark.lampUsage = std::nullopt;
    EXPECT_EQ(chosen(dark, {seen(4, 30, usbInterface({lampArray}, 16))}, everyLocation),
              std::vector<ChosenInterface>{});
}
