#include <gtest/gtest.h>

#include <future>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/protocol/Swarm2.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

TEST(TurtleBeachCatalog, ListsTheBurstIIAirInItsPlaces) {
    const DriverCatalog& catalog = driverCatalog();
    EXPECT_EQ(catalog.brand, "ROCCAT");
    EXPECT_TRUE(catalog.profiles.empty());
    EXPECT_TRUE(catalog.controls.empty());
    EXPECT_TRUE(catalog.usages.empty());
    EXPECT_TRUE(catalog.classic.empty());
    EXPECT_FALSE(catalog.system.has_value());
    ASSERT_EQ(catalog.features.size(), 4u);
    EXPECT_EQ(catalog.features[0].id, "turtlebeach-swarm2");
    EXPECT_EQ(catalog.features[1].id, "turtlebeach-burstair");
    EXPECT_EQ(catalog.features[2].id, "turtlebeach-burstair-ble");
    EXPECT_EQ(catalog.features[3].id, "turtlebeach-kone2");
    ASSERT_EQ(catalog.protocols.size(), 3u);
    EXPECT_EQ(catalog.protocols[0].name, "Swarm II");
    EXPECT_EQ(catalog.protocols[2].name, "ROCCAT Kone II");
    const ProtocolEntry& entry = catalog.protocols[1];
    EXPECT_EQ(entry.name, "Burst II Air");
    EXPECT_EQ(entry.company, "Turtle Beach");
    EXPECT_EQ(entry.identifier, "HID FF00:01");
    EXPECT_EQ(entry.kinds, std::vector{PeripheralKind::mouse});
    EXPECT_EQ(entry.connections,
              (std::vector{Connection::wired, Connection::wireless, Connection::bluetooth}));
    ASSERT_EQ(entry.tested.size(), 3u);
    const std::pair<int, Connection> tested[] = {{0x5002, Connection::wired},
                                                 {0x5004, Connection::wireless},
                                                 {0x5003, Connection::bluetooth}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entry.tested[i].name, "Burst II Air");
        EXPECT_EQ(entry.tested[i].product, (ProductID{0x10F5, tested[i].first}));
        EXPECT_EQ(entry.tested[i].connection, tested[i].second);
        EXPECT_EQ(entry.tested[i].kind, PeripheralKind::mouse);
    }
}

TEST(TurtleBeachCatalog, ListsTheSwarmIIFirstAmongTheFeatureProfiles) {
    const DriverCatalog& catalog = driverCatalog();
    const FeatureProfile& profile = catalog.features.front();
    EXPECT_EQ(profile.id, Swarm2Mouse::profile().id);
    EXPECT_EQ(profile.vendorID, 0x10F5);
    EXPECT_FALSE(profile.productIDs);
    EXPECT_EQ(profile.channel, (HIDUsage{0xFF01, 0x01}));
    EXPECT_EQ(profile.format, Swarm2::format());
    EXPECT_EQ(profile.events, Swarm2::events());
    EXPECT_FALSE(profile.isLowEnergy);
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
    EXPECT_EQ(Swarm2Mouse::bluetoothModels(),
              (std::map<int, BluetoothModel>{{0x5028, {"Burst II Pro", PeripheralKind::mouse}}}));
}

TEST(TurtleBeachCatalog, IsBuiltOnceWhicheverThreadReadsFirst) {
    std::vector<std::future<const DriverCatalog*>> reads;
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [] { return &driverCatalog(); }));
    const DriverCatalog* first = &driverCatalog();
    for (auto& read : reads)
        EXPECT_EQ(read.get(), first);
}

TEST(TurtleBeachCatalog, ItsFactoriesBuildBurstAirMice) {
    for (const FeatureProfile& profile : driverCatalog().features) {
        if (profile.id.rfind("turtlebeach-burstair", 0) != 0) continue;
        auto exchange = std::make_shared<FeatureExchange>(nullptr, profile.format);
        DeviceCandidate candidate;
        candidate.productID = profile.isLowEnergy ? 0x5003 : 0x5002;
        candidate.name = "Turtle Beach Burst II Air";
        const auto made = profile.make(exchange, candidate, HIDInterface{}, nullptr);
        const auto* mouse = dynamic_cast<const BurstAirMouse*>(made.get());
        ASSERT_NE(mouse, nullptr);
        EXPECT_EQ(mouse->productID(), candidate.productID);
        EXPECT_EQ(mouse->listing().connection,
                  profile.isLowEnergy ? Connection::bluetooth : Connection::wired);
    }
}
