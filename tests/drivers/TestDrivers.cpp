#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "apple_device/AppleCatalog.h"
#include "device_hid/Claims.h"
#include "drivers/Drivers.h"
#include "logitech_device/LogitechCatalog.h"
#include "razer_device/RazerCatalog.h"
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
}

// CI runs as root, where a missing rule goes unnoticed: every vendor the drivers bind needs its
// hidraw and input event lines in the shipped udev rules.
TEST(Drivers, EveryBoundVendorHasItsUdevLines) {
    std::ifstream file(COBALTINE_UDEV_RULES);
    ASSERT_TRUE(file) << COBALTINE_UDEV_RULES;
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
    // Razer, Logitech, Corsair, Keychron, Turtle Beach, Apple, Bose, then the standard catalogue
    // (no brand).
    const std::vector<std::string> order{"Razer",        "Logitech", "Corsair", "Keychron",
                                         "Turtle Beach", "Apple",    "Bose",    ""};
    std::vector<std::ptrdiff_t> places;
    for (const DriverCatalog& catalog : drivers()) {
        const auto at = std::find(order.begin(), order.end(), catalog.brand);
        ASSERT_NE(at, order.end()) << catalog.brand;
        places.push_back(at - order.begin());
    }
    EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());  // each once
    // The VIA and Apple catalogues stand in it as their modules build them.
    const auto& catalogs = drivers();
    const auto brandAt = [&](const std::string& brand) {
        return std::find_if(catalogs.begin(), catalogs.end(),
                            [&](const DriverCatalog& c) { return c.brand == brand; });
    };
    ASSERT_NE(brandAt("Keychron"), catalogs.end());
    EXPECT_EQ(brandAt("Keychron")->protocols, via::driverCatalog().protocols);
    ASSERT_NE(brandAt("Apple"), catalogs.end());
    EXPECT_EQ(brandAt("Apple")->system->vendorIDs, apple::driverCatalog().system->vendorIDs);
}
