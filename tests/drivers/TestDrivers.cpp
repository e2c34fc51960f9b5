#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apple_device/AppleCatalog.h"
#include "bose_device/BoseCatalog.h"
#include "corsair_device/CorsairCatalog.h"
#include "device_hid/Claims.h"
#include "drivers/Drivers.h"
#include "logitech_device/LogitechCatalog.h"
#include "razer_device/RazerCatalog.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"
#include "via_device/ViaCatalog.h"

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
    // Razer comes first, Logitech second.
    ASSERT_GE(catalogs.size(), 3u);
    EXPECT_EQ(catalogs[0].brand, razer::driverCatalog().brand);
    EXPECT_EQ(catalogs[0].protocols, razer::driverCatalog().protocols);
    EXPECT_EQ(catalogs[1].brand, logitech::driverCatalog().brand);
    EXPECT_EQ(catalogs[1].protocols, logitech::driverCatalog().protocols);
    // Turtle Beach follows them among the catalogues landed so far.
    const auto turtleBeachAt = std::ranges::find_if(catalogs, [](const DriverCatalog& catalog) {
        return catalog.brand == turtlebeach::driverCatalog().brand;
    });
    ASSERT_NE(turtleBeachAt, catalogs.end());
    EXPECT_GT(turtleBeachAt - catalogs.begin(), 1);
    EXPECT_EQ(turtleBeachAt->protocols, turtlebeach::driverCatalog().protocols);
}

// CI runs as root, where a missing rule goes unnoticed: every vendor the drivers bind needs its
// hidraw and input event lines in the shipped udev rules.
TEST(Drivers, EveryBoundVendorHasItsUdevLines) {
    const char* const path = std::getenv("COBALTINE_UDEV_RULES");
    ASSERT_NE(path, nullptr) << "COBALTINE_UDEV_RULES names the rules file (ctest sets it)";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    const std::string rules = text.str();
    const Claims claims(drivers(), [](SystemPermission) { return true; });
    ASSERT_FALSE(claims.boundVendorIDs().empty());
    for (const int vendor : claims.boundVendorIDs()) {
        const std::string device = fmt::format(
            "KERNELS==\"[0-9A-F][0-9A-F][0-9A-F][0-9A-F]:{:04X}:[0-9A-F][0-9A-F][0-9A-F]"
            "[0-9A-F].*\", TAG+=\"uaccess\"",
            vendor);
        EXPECT_NE(rules.find("SUBSYSTEM==\"hidraw\", " + device), std::string::npos)
            << fmt::format("hidraw {:04X}", vendor);
        EXPECT_NE(rules.find("SUBSYSTEM==\"input\", KERNEL==\"event*\", " + device),
                  std::string::npos)
            << fmt::format("event {:04X}", vendor);
    }
}

TEST(Drivers, IsBuiltOnceWhicheverThreadReadsFirst) {
    std::vector<std::future<const std::vector<DriverCatalog>*>> reads;
    for (int i = 0; i < 4; ++i)
        reads.push_back(std::async(std::launch::async, [] { return &drivers(); }));
    const auto* first = &drivers();
    for (auto& read : reads)
        EXPECT_EQ(read.get(), first);
}

TEST(Drivers, KeepsTheOrderOfTheTableWhateverHasLanded) {
    // The table: Razer, Logitech, Corsair, Keychron, Turtle Beach (brand "ROCCAT"), Apple, Bose,
    // then the standard catalogue: eight in all.
    const std::vector<const DriverCatalog*> table{
        &razer::driverCatalog(),       &logitech::driverCatalog(), &corsair::driverCatalog(),
        &via::driverCatalog(),         &turtlebeach::driverCatalog(), &apple::driverCatalog(),
        &bose::driverCatalog(),
    };
    const std::vector<DriverCatalog>& catalogs = drivers();
    ASSERT_EQ(catalogs.size(), table.size() + 1);
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i]->brand);
        EXPECT_EQ(catalogs[i].brand, table[i]->brand);
        EXPECT_EQ(catalogs[i].protocols, table[i]->protocols);
        EXPECT_EQ(catalogs[i].system.has_value(), table[i]->system.has_value());
    }
    EXPECT_EQ(catalogs.back().brand, "");
    // The system profile of the Apple catalogue, the one that is only listed with its battery.
    ASSERT_TRUE(catalogs[5].system.has_value());
    EXPECT_EQ(catalogs[5].system->vendorIDs, apple::driverCatalog().system->vendorIDs);
}
