// The panel source over a store: the published devices it lists.
#include <gtest/gtest.h>

#include "app/panel/PanelSource.h"
#include "tests/store/StoreFixture.h"

namespace cobaltine {
namespace {

// Puts two links into a fixture store, lets its executor finish, and compares the entries the
// source lists: same order, names unchanged, and no percent where no battery was read.
TEST(PanelSource, DevicesInTheStoresOrderWithTheirBatteryPercent) {
    testing::StoreFixture fixture;
    auto charged = testing::linkOf({.location = 1, .name = "Viper"});
    charged.device.battery = BatteryStatus{.percent = 64, .isCharging = true};
    auto unread = testing::linkOf({.location = 2, .name = "<b>Kraken</b>", .product = 0x0002});
    // Copied before the links are moved into the store, as the expectation needs them afterwards.
    const std::vector ids{charged.device.id, unread.device.id};
    fixture.store->links.set({std::move(charged), std::move(unread)});
    fixture.executor.runUntilIdle();

    const PanelSource source = panelSource(*fixture.store, {}, {}, {});
    EXPECT_EQ(
        source.devices(),
        (std::vector<DeviceEntry>{{ids[0], "Viper", 64}, {ids[1], "<b>Kraken</b>", std::nullopt}}));
}

}  // namespace
}  // namespace cobaltine
