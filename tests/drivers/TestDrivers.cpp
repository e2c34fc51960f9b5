#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "drivers/Drivers.h"
#include "razer_device/RazerCatalog.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"

using namespace cobaltine;

TEST(Drivers, ListsTheCataloguesInTheirOrderWithTheStandardOneLast) {
    const std::vector<DriverCatalog>& catalogs = drivers();
    ASSERT_FALSE(catalogs.empty());
    // Only the standard catalogue has no brand; it takes what nothing else claims, so it is last.
    const DriverCatalog& last = catalogs.back();
    EXPECT_EQ(last.brand, "");
    EXPECT_EQ(last.protocols, DriverCatalog::standard().protocols);
    EXPECT_EQ(last.usages.size(), DriverCatalog::standard().usages.size());
    for (std::size_t i = 0; i + 1 < catalogs.size(); ++i)
        EXPECT_NE(catalogs[i].brand, "") << i;
    // Razer comes first; of the catalogues landed so far, Turtle Beach follows it.
    EXPECT_EQ(catalogs.front().brand, razer::driverCatalog().brand);
    EXPECT_EQ(catalogs.front().protocols, razer::driverCatalog().protocols);
    std::vector<std::string> brands;
    for (const DriverCatalog& catalog : catalogs)
        brands.push_back(catalog.brand);
    const auto razerAt = std::ranges::find(brands, "Razer");
    const auto turtleBeachAt = std::ranges::find(brands, turtlebeach::driverCatalog().brand);
    ASSERT_NE(turtleBeachAt, brands.end());
    EXPECT_LT(razerAt, turtleBeachAt);
    EXPECT_EQ(catalogs[static_cast<std::size_t>(turtleBeachAt - brands.begin())].protocols,
              turtlebeach::driverCatalog().protocols);
}

TEST(Drivers, IsBuiltOnceWhicheverThreadReadsFirst) {
    std::vector<std::future<const std::vector<DriverCatalog>*>> reads;
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [] { return &drivers(); }));
    const auto* first = &drivers();
    for (auto& read : reads)
        EXPECT_EQ(read.get(), first);
}
