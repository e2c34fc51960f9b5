#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "drivers/Drivers.h"
#include "razer_device/RazerCatalog.h"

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
    // Razer comes first.
    EXPECT_EQ(catalogs.front().brand, razer::driverCatalog().brand);
    EXPECT_EQ(catalogs.front().protocols, razer::driverCatalog().protocols);
}

TEST(Drivers, IsBuiltOnceWhicheverThreadReadsFirst) {
    std::vector<std::future<const std::vector<DriverCatalog>*>> reads;
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [] { return &drivers(); }));
    const auto* first = &drivers();
    for (auto& read : reads)
        EXPECT_EQ(read.get(), first);
}
