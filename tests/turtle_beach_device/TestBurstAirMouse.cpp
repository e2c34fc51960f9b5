/*
 * Checks what the mouse object tells about itself, by letting it talk to an emulated mouse and
 * comparing its answers with the emulator's blocks and traffic. The product number given at
 * construction decides the connection, the path and whether the mouse is supported; the tests
 * therefore vary that number and the name. The emulator logs what it receives, so an empty log
 * proves that an answer came without any exchange. The raw blocks are then altered to find where
 * reading refuses them.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "BurstAirRig.h"
#include "turtle_beach_device/BurstAirMouse.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using namespace cobaltine::turtlebeach::testing;

namespace {

// A rig with a mouse object for the product, given the name the source found.
struct BurstAirMouseRig : BurstAirRig {
    // Without a product the device gets the emulated mouse's own number; another number, such as
    // 0x5009, puts an unlisted product on the same working exchange. The base is built first, so
    // exchange, mouse and clock exist when device takes them. The null pointer stands where the
    // memory tests pass their store of originals.
    explicit BurstAirMouseRig(Connection connection, std::optional<int> product = std::nullopt,
                              const std::string& name = "Turtle Beach Burst II Air")
        : BurstAirRig(connection),
          device(exchange, product.value_or(mouse->productID()), name, nullptr, pause(), clock) {}

    BurstAirMouse device;
};

}  // namespace

TEST(BurstAirMouse, TakesTheConnectionAndPathOfItsProduct) {
    const struct {
        BurstAirRig::Connection connection;
        int product;
        Connection shown;
        const char* path;
    } rows[] = {
        {BurstAirRig::Connection::cable, 0x5002, Connection::wired, "cable"},
        {BurstAirRig::Connection::receiver, 0x5004, Connection::wireless, "receiver"},
        {BurstAirRig::Connection::lowEnergy, 0x5003, Connection::bluetooth, "bluetooth"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        BurstAirMouseRig rig(row.connection);
        EXPECT_TRUE(rig.mouse->received().empty());  // building it sends nothing
        const auto identity = rig.device.identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "Burst II Air");
        EXPECT_EQ(identity->connection, row.shown);
        EXPECT_EQ(identity->firmware, "1.12");
        EXPECT_TRUE(identity->isRecognized);
        // Every connection files under the cable's product, yet reports the product found.
        EXPECT_EQ(rig.device.model()->memory.value, 0x5002);
        EXPECT_EQ(identity->product, (ProductID{0x10F5, row.product}));
        EXPECT_EQ(identity->unit, UnitKey(0x10F5, row.product, std::nullopt));
        EXPECT_EQ(rig.device.battery(),
                  (Result<std::optional<BatteryStatus>>(BatteryStatus{80, false})));
        EXPECT_EQ(rig.device.report().front(),
                  fmt::format("burstair product {:x} path {}", row.product, row.path));
    }
    BurstAirMouseRig cable(BurstAirRig::Connection::cable);
    const auto lines = cable.device.report();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 2),
              (std::vector<std::string>{"burstair product 5002 path cable",
                                        "burstair notices available"}));
    EXPECT_EQ(cable.device.workerSuffix(), ".turtlebeach.burstair");
}

// With no table entry there is no path to send on, so identify() falls back to the listing and
// every read is refused. The check of the empty log comes last so that it covers all the calls
// before it.
TEST(BurstAirMouse, AnUnknownProductKeepsItsNameAndSupportsNothing) {
    BurstAirMouseRig rig(BurstAirRig::Connection::cable, 0x5009, "Turtle Beach Stealth Pro");
    const PeripheralIdentity listed = rig.device.listing();
    EXPECT_EQ(listed.name, "Stealth Pro");
    EXPECT_FALSE(listed.isRecognized);
    EXPECT_EQ(listed.connection, std::nullopt);
    EXPECT_EQ(rig.device.identify(), listed);
    EXPECT_EQ(rig.device.battery(), (Result<std::optional<BatteryStatus>>(std::nullopt)));
    EXPECT_EQ(rig.device.profiles(), fail(PeripheralError::notSupported));
    EXPECT_EQ(rig.device.sensor(0), fail(PeripheralError::notSupported));
    // Leaving succeeds even here: nothing was switched on, so there is nothing to undo.
    EXPECT_TRUE(rig.device.leaveTemporaryMode().has_value());
    EXPECT_EQ(rig.device.report().front(), "burstair product 5009 path none");
    EXPECT_TRUE(rig.mouse->received().empty());
}

TEST(BurstAirMouse, StripsOnlyALeadingBrandWord) {
    // The brand is matched whatever its case, but it has to end as a word: the X directly after
    // "Beach" keeps the whole name as it is.
    const struct {
        const char* name;
        const char* listed;
    } rows[] = {
        {"TURTLE BEACH Burst II Air", "Burst II Air"},
        {"Turtle BeachX Burst II Air", "Turtle BeachX Burst II Air"},
        {"Burst II Air", "Burst II Air"},
    };
    for (const auto& row : rows) {
        BurstAirMouseRig rig(BurstAirRig::Connection::cable, 0x5009, row.name);
        EXPECT_EQ(rig.device.listedName(), row.listed) << row.name;
    }
}

TEST(BurstAirMouse, ReadsTheProfileBlockWithinItsRules) {
    // The block holds the active profile counted from 0, then the number of profiles. {2, 2} would
    // be the third of two and {0, 0} has no profiles at all, so both are refused, while index 4 of
    // 5 is the last valid one.
    const struct {
        Bytes block;
        Result<BurstAir::Profiles> read;
    } rows[] = {
        {{2, 2}, fail(PeripheralError::invalidResponse)},
        {{0, 0}, fail(PeripheralError::invalidResponse)},
        {{4, 5}, BurstAir::Profiles{4, 5}},  // profile 5 of 5
    };
    for (const auto& row : rows) {
        BurstAirMouseRig rig(BurstAirRig::Connection::cable);
        rig.mouse->setBlock(0x01, 0, 0, row.block);
        EXPECT_EQ(rig.device.profiles(), row.read);
    }
    // A sensor block outside its bounds is no sensor block.
    BurstAirMouseRig rig(BurstAirRig::Connection::cable);
    EXPECT_EQ(rig.device.sensor(1), rig.mouse->block(0x02, 1, 1));
    Bytes sensor = rig.mouse->block(0x02, 1, 1);
    // Byte 38 is the polling rate's index, where 2 means 500 Hz; 4 is past the accepted values,
    // and that one byte condemns the whole block.
    sensor[38] = 4;
    rig.mouse->setBlock(0x02, 1, 1, sensor);
    EXPECT_EQ(rig.device.sensor(1), fail(PeripheralError::invalidResponse));
}

TEST(BurstAirMouse, ListsBothFeatureProfiles) {
    const FeatureProfile& cable = BurstAirMouse::profile();
    const FeatureProfile& air = BurstAirMouse::lowEnergy();
    EXPECT_EQ(cable.id, "turtlebeach-burstair");
    EXPECT_EQ(air.id, "turtlebeach-burstair-ble");
    for (const FeatureProfile* profile : {&cable, &air}) {
        EXPECT_EQ(profile->vendorID, 0x10F5);
        // Neither profile lists products, and vendor and channel are the same, so format, events
        // and the low energy flag are what tell the two apart.
        EXPECT_EQ(profile->productIDs, std::nullopt);
        EXPECT_EQ(profile->channel, (HIDUsage{0xFF00, 0x01}));
    }
    EXPECT_EQ(cable.format, BurstAir::format());
    EXPECT_EQ(cable.events, BurstAir::events());
    EXPECT_FALSE(cable.isLowEnergy);
    EXPECT_EQ(air.format, BurstAir::LowEnergy::format());
    EXPECT_EQ(air.events, std::nullopt);
    EXPECT_TRUE(air.isLowEnergy);
}
