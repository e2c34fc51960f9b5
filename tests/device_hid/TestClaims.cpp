/*
 * Checks how the profiles of several driver catalogues share out the interfaces of one vendor's
 * devices. Each test builds a `Claims` from a list of catalogues and a permission check, then
 * passes `owners()` the seen interfaces, each with a key, a location and a layout, and compares
 * the returned map from key to profile id. The expected maps pin down an order of phases: control
 * profiles, then report profiles, then feature profiles, then the generic ones that name no
 * vendor. The location ties the interfaces of one device together, so what is owned there can keep
 * generic profiles away from the rest.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Descriptors.h"
#include "device_hid/Claims.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int razer = 0x1532;
constexpr int logitech = 0x046D;
constexpr int apple = 0x05AC;

constexpr HIDUsage claimedMouse{0x01, 0x02};
constexpr HIDUsage claimedLampArray{0x59, 0x01};
constexpr HIDUsage vendorUsage{0xFF00, 0x01};
// What `razer.features` looks for. `lowEnergyDevice()` has a collection for it next to the report
// channel, so two phases compete for that one interface.
constexpr HIDUsage featureChannel{0xFF00, 0x02};
constexpr HIDUsage claimedLowEnergyChannel{0xFF01, 0x02};
constexpr HIDUsage generic{0xFF60, 0x61};

// Builds a report profile whose format is fitted to the length it is handed. The last argument,
// the factory, stays empty because these tests ask who owns an interface and never open one.
HIDProfile claimedReportProfile(std::string id, std::optional<int> vendorID, int page,
                                std::optional<int> usage, std::optional<HIDUsage> lowEnergy = {}) {
    HIDProfile::Confirm confirm;
    // Only a profile without a vendor gets a confirm step, here one that agrees without any
    // exchange; with a vendor the function stays empty.
    if (!vendorID)
        confirm = [](ReportTransport&, const ReportFormat&) -> AnyResult<bool> { return true; };
    return HIDProfile(std::move(id), vendorID, std::nullopt, page, usage, lowEnergy,
                      std::move(confirm),
                      [](int length) { return ReportFormat(20, {20}, {1}).fitting(length); }, {});
}

ControlProfile claimedControlProfile(std::string id, int vendorID) {
    ControlProfile profile;
    profile.id = std::move(id);
    profile.vendorID = vendorID;
    // The cases mark a control interface with a feature size of 91, one more than this length: 90
    // bytes of data and the report ID.
    profile.reportLength = 90;
    profile.anchor = claimedMouse;  // no lamp usage: lamp interfaces are left to the usage profile
    return profile;
}

// The catalogues in registry order: a vendor with control, report and Bluetooth LE feature
// profiles; a second vendor that also names the first one's id; a system vendor; the standard
// catalogue with a generic report profile and the LampArray usage profile.
std::vector<DriverCatalog> catalogs() {
    // The order of the returned list is the registry order the tests rely on, so moving a
    // catalogue changes which profile wins and which brand a vendor gets.
    DriverCatalog first;
    first.brand = "Razer";
    first.controls = {claimedControlProfile("razer.control", razer)};
    first.profiles = {
        claimedReportProfile("razer.reports", razer, 0xFF00, 0x01, claimedLowEnergyChannel)};
    // The lengths count the report ID: the 64 and 16 data bytes of reports 3 and 4 in
    // `lowEnergyDevice()` become 65 and 17.
    first.features = {FeatureProfile("razer.features", razer, std::nullopt, featureChannel,
                                     FeatureFormat({{3, 65}, {4, 17}}), std::nullopt, true, {})};
    DriverCatalog second;
    second.brand = "Logitech";
    // The second profile names razer's vendor and the whole page 0xFF00, so it also fits what
    // `razer.reports` takes, and only its later place makes it lose.
    second.profiles = {claimedReportProfile("logitech.reports", logitech, 0xFF00, 0x01),
                       claimedReportProfile("logitech.razerToo", razer, 0xFF00, std::nullopt)};
    DriverCatalog system;
    system.brand = "Apple";
    system.profiles = {claimedReportProfile("apple.reports", apple, 0xFF00, 0x0B)};
    // One system profile can cover several vendor ids; both count as system vendors.
    system.system = SystemProfile{"apple.system", {apple, 0x004C}, {"Apple"}};
    DriverCatalog standard;
    standard.profiles = {claimedReportProfile("generic.reports", std::nullopt, 0xFF60, 0x61)};
    standard.usages = {UsageProfile("lamparray", claimedLampArray, {})};
    return {first, second, system, standard};
}

// Lamp array feature reports, as the usage profile wants them.
HIDInterface lamps(int featureSize = 16) {
    return usbInterface({claimedLampArray}, featureSize,
                        collection(claimedLampArray, {feature(1, 22), feature(6, 10)}));
}

// A Bluetooth LE interface carrying both the report layout and the feature reports.
HIDInterface lowEnergyDevice() {
    // The size of 20 is the report ID plus the 19 data bytes of report 1. The mouse usage in the
    // list is what makes the permission necessary: the last part of the permission test replaces
    // it, and the check is no longer called.
    return lowEnergyInterface(
        {claimedMouse, claimedLowEnergyChannel}, 20,
        joined({collection(claimedLowEnergyChannel, {input(1, 19), output(1, 19)}),
                collection(featureChannel, {feature(3, 64), feature(4, 16)})}));
}

struct Permission {
    // Both values sit behind shared pointers, so the function from `check()` and the test see the
    // same state. A test can withdraw the grant after `Claims` has been built, even through a
    // `const Permission`, and the state outlives a temporary one.
    std::shared_ptr<bool> granted = std::make_shared<bool>(true);
    std::shared_ptr<int> asked = std::make_shared<int>(0);

    [[nodiscard]] Claims::IsGranted check() const {
        return [granted = granted, asked = asked](SystemPermission p) {
            // Fails the test if ownership ever depends on another system permission.
            EXPECT_EQ(p, SystemPermission::inputMonitoring);
            ++*asked;
            return *granted;
        };
    }
};

// Says of each location that all its interfaces have been seen, for cases where waiting plays no
// part.
const IsComplete claimsEveryLocation = [](std::int64_t) { return true; };

}  // namespace

TEST(Claims, WithoutCataloguesNothingIsOwned) {
    const Claims claims({}, [](SystemPermission) { return true; });
    EXPECT_TRUE(claims.controls().empty());
    EXPECT_TRUE(claims.profiles().empty());
    EXPECT_TRUE(claims.features().empty());
    EXPECT_TRUE(claims.usages().empty());
    EXPECT_TRUE(claims.brands().empty());
    EXPECT_TRUE(claims.system().empty());
    EXPECT_TRUE(claims.vendorIDs().empty());
    EXPECT_TRUE(claims.genericUsages().empty());
    // Even a vendor interface on a complete device stays out of the map when no profile exists.
    EXPECT_TRUE(
        claims.owners({seen(0, 20, usbInterface({vendorUsage}))}, razer, claimsEveryLocation)
            .empty());
}

TEST(Claims, BuildsListsBrandsAndVendorsInRegistryOrder) {
    const Claims claims(catalogs(), Permission().check());
    std::vector<std::string> ids;
    for (const HIDProfile& p : claims.profiles())
        ids.push_back(p.id);
    EXPECT_EQ(ids,
              (std::vector<std::string>{"razer.reports", "logitech.reports", "logitech.razerToo",
                                        "apple.reports", "generic.reports"}));
    EXPECT_EQ(claims.controls().size(), 1u);
    EXPECT_EQ(claims.features().size(), 1u);
    EXPECT_EQ(claims.usages().size(), 1u);
    // The later catalogue naming razer's id leaves razer's brand alone.
    EXPECT_EQ(claims.brands(), (std::map<int, std::string>{
                                   {logitech, "Logitech"}, {apple, "Apple"}, {razer, "Razer"}}));
    // The lookup gives the first catalogue's name, and nothing for a vendor that no catalogue
    // mentions.
    EXPECT_EQ(claims.brand(razer), "Razer");
    EXPECT_EQ(claims.brand(0x1234), std::nullopt);
    EXPECT_EQ(claims.system(), (std::set<int>{0x004C, apple}));
    // System vendors are left out here, although `apple.reports` names one. The next list adds
    // them, and both are in ascending order: 0x004C, 0x046D, 0x05AC, 0x1532.
    EXPECT_EQ(claims.vendorIDs(), (std::vector<int>{logitech, razer}));
    EXPECT_EQ(claims.boundVendorIDs(), (std::vector<int>{0x004C, logitech, apple, razer}));
    // Not sorted by number: the report profile's page 0xFF60 comes before the usage profile's
    // 0x59.
    EXPECT_EQ(claims.genericUsages(), (std::vector<HIDUsage>{generic, claimedLampArray}));
}

TEST(Claims, OwnersByPhaseFirstClaimWins) {
    // Its usage is also the one `razer.reports` names, so a case that gives it to `razer.control`
    // shows the control phase going first.
    const auto controlFor = [](int key, std::int64_t location) {
        return seen(key, location, usbInterface({vendorUsage}, 91));
    };
    // With the default feature size of 0 this is only an anchor; with 91 it is a control interface
    // itself.
    const auto anchorAt = [](int key, std::int64_t location, int featureSize = 0) {
        return seen(key, location, usbInterface({claimedMouse}, featureSize));
    };
    const auto except20 = [](std::int64_t location) { return location != 20; };
    struct Case {
        const char* name;
        int vendorID;
        std::vector<SeenInterface> seen;
        IsComplete isComplete;
        // Maps a key to a profile id. An interface that nobody owns has no entry, so a claim too
        // many fails the comparison just like a missing one.
        Claims::Owners expected;
    };
    // In the incomplete case, key 0 has the control size and key 1 a vendor usage, so both are
    // owned at once. Key 2 is a lamp interface and key 3 a mere anchor at another location, so
    // they and the lamps of key 4 have to wait. The first two cases differ in one point: an anchor
    // is owned only where its device shows no control interface.
    const Case cases[] = {
        {"a control interface stays with the control profile",
         razer,
         {anchorAt(0, 20), controlFor(1, 20)},
         claimsEveryLocation,
         {{1, "razer.control"}}},
        {"an anchor counts as owned and shields the device",
         razer,
         {anchorAt(0, 20), seen(1, 20, lamps())},
         claimsEveryLocation,
         {{0, "razer.control"}}},
        {"the earlier of two report profiles",
         razer,
         {seen(0, 20, usbInterface({vendorUsage}))},
         claimsEveryLocation,
         {{0, "razer.reports"}}},
        {"another vendor's profiles take nothing",
         logitech,
         {anchorAt(0, 20, 91), seen(1, 30, usbInterface({vendorUsage}))},
         claimsEveryLocation,
         {{1, "logitech.reports"}}},
        {"generic profiles skip a device a vendor profile owns part of",
         razer,
         {seen(0, 20, usbInterface({vendorUsage})), seen(1, 20, lamps()), seen(2, 30, lamps()),
          seen(3, 30, usbInterface({generic}))},
         claimsEveryLocation,
         {{0, "razer.reports"}, {2, "lamparray"}, {3, "generic.reports"}}},
        {"location 0 shields nothing",
         razer,
         {seen(0, 0, usbInterface({vendorUsage})), seen(1, 0, lamps())},
         claimsEveryLocation,
         {{0, "razer.reports"}, {1, "lamparray"}}},
        {"an incomplete device waits for anchors, lamps and generic profiles",
         razer,
         {anchorAt(0, 20, 91), seen(1, 20, usbInterface({vendorUsage})), seen(2, 20, lamps()),
          anchorAt(3, 40), seen(4, 40, lamps())},
         [](std::int64_t) { return false; },
         {{0, "razer.control"}, {1, "razer.reports"}}},
        {"only complete devices go to generic profiles",
         logitech,
         {seen(0, 20, lamps()), seen(1, 30, lamps())},
         except20,
         {{1, "lamparray"}}},
        {"a system vendor gets no generic profiles",
         apple,
         {seen(0, 20, usbInterface({generic})), seen(1, 30, lamps())},
         claimsEveryLocation,
         {}},
        {"the same interfaces of another vendor do",
         logitech,
         {seen(0, 20, usbInterface({generic})), seen(1, 30, lamps())},
         claimsEveryLocation,
         {{0, "generic.reports"}, {1, "lamparray"}}},
    };
    for (const Case& c : cases) {
        // New for every case, so the count of questions starts at zero.
        const Permission permission;
        const Claims claims(catalogs(), permission.check());
        EXPECT_EQ(claims.owners(c.seen, c.vendorID, c.isComplete), c.expected) << c.name;
        EXPECT_EQ(*permission.asked, 0) << c.name << ": no interface here needs a permission";
    }
}

TEST(Claims, AReportProfileNeedingPermissionOwnsOnlyWhileGranted) {
    const Permission permission;
    const Claims claims(catalogs(), permission.check());
    const std::vector<SeenInterface> device{seen(0, 50, lowEnergyDevice())};
    // The report profile comes before the feature profile, which would fit this interface too.
    EXPECT_EQ(claims.owners(device, razer, claimsEveryLocation),
              (Claims::Owners{{0, "razer.reports"}}));
    EXPECT_EQ(*permission.asked, 1);
    // Without the permission the interface stays open to the feature phase.
    *permission.granted = false;
    EXPECT_EQ(claims.owners(device, razer, claimsEveryLocation),
              (Claims::Owners{{0, "razer.features"}}));
    // The second call asked again, so an answer is not kept from one `owners()` call to the next.
    EXPECT_EQ(*permission.asked, 2);
    // A vendor-only interface needs no permission, so nobody is asked.
    HIDInterface vendorOnly = lowEnergyDevice();
    vendorOnly.usages = {claimedLowEnergyChannel, featureChannel};
    // The permission is still withdrawn at this point, yet the report profile owns the interface.
    EXPECT_EQ(claims.owners({seen(0, 50, vendorOnly)}, razer, claimsEveryLocation),
              (Claims::Owners{{0, "razer.reports"}}));
    EXPECT_EQ(*permission.asked, 2);
}

using ClaimsDeathTest = ::testing::Test;

// A missing check stops the program on construction, not at the first interface that would need
// it.
TEST(ClaimsDeathTest, APermissionCheckIsRequired) {
    EXPECT_DEATH(Claims({}, nullptr), "permission check");
}
