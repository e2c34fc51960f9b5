/*
 * Compares the driver catalogue with tables written out by hand, then uses its factories to build
 * mice. The catalogue is one shared object reached through driverCatalog(), and list order is part
 * of what is checked, so adding or moving an entry means changing these tables too. The factories
 * are given null or empty collaborators, which is enough because the tests read just what a mouse
 * knows from its candidate and profile, without any exchange.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <set>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/Kone.h"
#include "turtle_beach_device/protocol/Swarm2.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

// A model listed as tested, on one connection. Vendor and product are kept as plain numbers and
// joined into a ProductID when compared.
struct TurtleBeachTested {
    const char* name;
    int vendor;
    int product;
    Connection connection;
};

// The expected form of one protocol entry. Its lists are compared by position, so connections and
// tested models must be in the catalogue's order.
struct TurtleBeachEntry {
    const char* name;
    const char* company;
    const char* identifier;
    std::vector<Connection> connections;
    std::vector<TurtleBeachTested> tested;
};

}  // namespace

// The catalogue's lists in their order: two report profiles, four feature profiles, one Bluetooth
// LE profile and four protocol entries.
TEST(TurtleBeachCatalog, ListsEveryFamilyInItsPlace) {
    const DriverCatalog& catalog = driverCatalog();
    EXPECT_EQ(catalog.brand, "ROCCAT");
    EXPECT_TRUE(catalog.controls.empty());
    EXPECT_TRUE(catalog.usages.empty());
    EXPECT_TRUE(catalog.classic.empty());
    EXPECT_FALSE(catalog.system.has_value());

    // Stops before the loop indexes the list if the size is wrong.
    ASSERT_EQ(catalog.profiles.size(), 2u);
    // The two profiles agree in vendor and usage and name no products, so the usage page is what
    // tells them apart.
    const std::pair<const char*, int> profiles[] = {{"turtlebeach", 0xFF13},
                                                    {"turtlebeach-receiver", 0xFF00}};
    for (std::size_t i = 0; i < 2; ++i) {
        const HIDProfile& profile = catalog.profiles[i];
        EXPECT_EQ(profile.id, profiles[i].first);
        EXPECT_EQ(profile.vendorID, 0x1E7D);
        EXPECT_EQ(profile.productIDs, std::nullopt);
        EXPECT_EQ(profile.usagePage, profiles[i].second);
        EXPECT_EQ(profile.usage, 1);
        EXPECT_EQ(profile.lowEnergy, std::nullopt);
        EXPECT_FALSE(profile.confirm);
        // Opened only with 64-byte output reports.
        EXPECT_EQ(profile.format(64), Kone::format());
        // Other report lengths give no format, so a caller has to check the result before using
        // it.
        EXPECT_EQ(profile.format(32), std::nullopt);
        EXPECT_EQ(profile.format(0), std::nullopt);
    }

    const std::vector<std::string> features{"turtlebeach-swarm2", "turtlebeach-burstair",
                                            "turtlebeach-burstair-ble", "turtlebeach-kone2"};
    // The ids are compared by position; the Swarm II must come first, as a later test takes it
    // from the front.
    ASSERT_EQ(catalog.features.size(), features.size());
    for (std::size_t i = 0; i < features.size(); ++i)
        EXPECT_EQ(catalog.features[i].id, features[i]);

    // The Bluetooth part is optional and is dereferenced from here on.
    ASSERT_TRUE(catalog.bluetooth);
    EXPECT_EQ(catalog.bluetooth->manufacturers, (std::set<std::string>{"ROCCAT", "Turtle Beach"}));
    EXPECT_EQ(catalog.bluetooth->vendorIDs, (std::set<int>{0x1E7D, 0x10F5}));
    // The keys are product numbers from both vendors in one map, so a product number may appear
    // just once across the two.
    EXPECT_EQ(catalog.bluetooth->models,
              (std::map<int, BluetoothModel>{{0x2C8A, {"Kone Pro Air", PeripheralKind::mouse}},
                                             {0x5028, {"Burst II Pro", PeripheralKind::mouse}}}));
    EXPECT_EQ(catalog.bluetooth->service, std::nullopt);
    EXPECT_FALSE(catalog.bluetooth->make);  // battery only

    // The same product can be tested on two connections, as the Kone Pro Air is, and then takes
    // two rows. Other models have a different product for each connection.
    const std::vector<TurtleBeachEntry> entries{
        {"ROCCAT Kone",
         "ROCCAT",
         "HID FF13:01, FF00:01",
         {Connection::wired, Connection::wireless},
         {{"Kone Pro Air", 0x1E7D, 0x2C92, Connection::wired},
          {"Kone Pro Air", 0x1E7D, 0x2C92, Connection::wireless}}},
        {"Swarm II",
         "Turtle Beach",
         "HID FF01:01",
         {Connection::wired, Connection::wireless},
         {{"Burst II Pro", 0x10F5, 0x5027, Connection::wired},
          {"Burst II Pro", 0x10F5, 0x5029, Connection::wireless}}},
        {"Burst II Air",
         "Turtle Beach",
         "HID FF00:01",
         {Connection::wired, Connection::wireless, Connection::bluetooth},
         {{"Burst II Air", 0x10F5, 0x5002, Connection::wired},
          {"Burst II Air", 0x10F5, 0x5004, Connection::wireless},
          {"Burst II Air", 0x10F5, 0x5003, Connection::bluetooth}}},
        {"ROCCAT Kone II",
         "Turtle Beach",
         "HID FF01:01",
         {Connection::wired},
         {{"Kone II", 0x10F5, 0x5008, Connection::wired}}},
    };
    ASSERT_EQ(catalog.protocols.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Adds the entry's name to each failure message in the loop, as the checks themselves show
        // just the values.
        SCOPED_TRACE(entries[i].name);
        const ProtocolEntry& entry = catalog.protocols[i];
        EXPECT_EQ(entry.name, entries[i].name);
        EXPECT_EQ(entry.company, entries[i].company);
        EXPECT_EQ(entry.identifier, entries[i].identifier);
        EXPECT_EQ(entry.kinds, std::vector{PeripheralKind::mouse});
        EXPECT_EQ(entry.connections, entries[i].connections);
        // Guards the inner loop, which indexes both lists by the same number.
        ASSERT_EQ(entry.tested.size(), entries[i].tested.size());
        for (std::size_t k = 0; k < entry.tested.size(); ++k) {
            const TurtleBeachTested& tested = entries[i].tested[k];
            EXPECT_EQ(entry.tested[k].name, tested.name);
            EXPECT_EQ(entry.tested[k].product, (ProductID{tested.vendor, tested.product}));
            EXPECT_EQ(entry.tested[k].connection, tested.connection);
            EXPECT_EQ(entry.tested[k].kind, PeripheralKind::mouse);
        }
    }
}

TEST(TurtleBeachCatalog, TheReceiverProfileOpensAKoneProAirKeyedBySerial) {
    const HIDProfile& receiver = TurtleBeachMouse::receiver();
    DeviceCandidate candidate;
    candidate.name = "ROCCAT Kone Pro Air Dongle";
    candidate.serialNumber = "A1B2";
    // format(64) is dereferenced unchecked because 64 is the length the profile accepts. The null
    // arguments are fine as long as nothing is asked of the device itself.
    const auto made = receiver.make(nullptr, *receiver.format(64), candidate, nullptr);
    // The cast checks the concrete type and gives a plain pointer; `made` keeps the mouse alive.
    const auto* mouse = dynamic_cast<const TurtleBeachMouse*>(made.get());
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->unit(), "A1B2");
    // The brand at the front is removed, while "Dongle" at the end stays in the listed name.
    EXPECT_EQ(mouse->listedName(), "Kone Pro Air Dongle");
}

TEST(TurtleBeachCatalog, ListsTheSwarmIIFirstAmongTheFeatureProfiles) {
    const DriverCatalog& catalog = driverCatalog();
    // front() needs a list that is not empty.
    const FeatureProfile& profile = catalog.features.front();
    EXPECT_EQ(profile.id, Swarm2Mouse::profile().id);
    EXPECT_EQ(profile.vendorID, 0x10F5);
    EXPECT_FALSE(profile.productIDs);
    EXPECT_EQ(profile.channel, (HIDUsage{0xFF01, 0x01}));
    EXPECT_EQ(profile.format, Swarm2::format());
    EXPECT_EQ(profile.events, Swarm2::events());
    EXPECT_FALSE(profile.isLowEnergy);
    // Searches by the name member, so this check does not depend on the entry's position.
    const auto entry = std::ranges::find(catalog.protocols, "Swarm II", &ProtocolEntry::name);
    ASSERT_NE(entry, catalog.protocols.end());
    EXPECT_EQ(entry->company, "Turtle Beach");
    EXPECT_EQ(entry->identifier, "HID FF01:01");
    EXPECT_EQ(entry->connections, (std::vector{Connection::wired, Connection::wireless}));
    ASSERT_EQ(entry->tested.size(), 2u);
    EXPECT_EQ(entry->tested[0].name, "Burst II Pro");
    EXPECT_EQ(entry->tested[0].product, (ProductID{0x10F5, 0x5027}));
    EXPECT_EQ(entry->tested[0].connection, Connection::wired);
    EXPECT_EQ(entry->tested[1].product, (ProductID{0x10F5, 0x5029}));
    EXPECT_EQ(entry->tested[1].connection, Connection::wireless);
    // The driver's own part of the Bluetooth models; the catalogue's map holds this entry beside
    // the Kone's.
    EXPECT_EQ(Swarm2Mouse::bluetoothModels(),
              (std::map<int, BluetoothModel>{{0x5028, {"Burst II Pro", PeripheralKind::mouse}}}));
}

TEST(TurtleBeachCatalog, IsBuiltOnceWhicheverThreadReadsFirst) {
    std::vector<std::future<const DriverCatalog*>> reads;
    // launch::async puts each read on a thread of its own; without it the library could put the
    // calls off until get() and run them one by one here.
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [] { return &driverCatalog(); }));
    const DriverCatalog* first = &driverCatalog();
    for (auto& read : reads)
        EXPECT_EQ(read.get(), first);
}

TEST(TurtleBeachCatalog, ItsFactoriesBuildBurstAirMice) {
    for (const FeatureProfile& profile : driverCatalog().features) {
        // rfind with position 0 tests for a prefix, so both the plain and the "-ble" profile pass.
        if (profile.id.rfind("turtlebeach-burstair", 0) != 0) continue;
        // The exchange has no transport behind it, so the checks below must stay with what the
        // mouse was built from.
        auto exchange = std::make_shared<FeatureExchange>(nullptr, profile.format);
        DeviceCandidate candidate;
        candidate.productID = profile.isLowEnergy ? 0x5003 : 0x5002;
        candidate.name = "Turtle Beach Burst II Air";
        const auto made = profile.make(exchange, candidate, HIDInterface{}, nullptr);
        const auto* mouse = dynamic_cast<const BurstAirMouse*>(made.get());
        ASSERT_NE(mouse, nullptr);
        EXPECT_EQ(mouse->productID(), candidate.productID);
        // The connection follows the profile and product: 5003 with the low-energy profile is
        // Bluetooth, 5002 with the other is wired.
        EXPECT_EQ(mouse->listing().connection,
                  profile.isLowEnergy ? Connection::bluetooth : Connection::wired);
    }
}
