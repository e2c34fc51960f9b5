/*
 * Checks the Bose entry of the driver catalog and then uses it as a caller would. The fixed values
 * come first, namely the brand, the vendor and service identifiers and the tested product. After
 * that, the profile has to pick the service of the bench's link, and its make function has to
 * return a device that identifies and reads the battery over that link.
 */
#include <gtest/gtest.h>

#include "BoseBench.h"
#include "bose_device/BoseCatalog.h"
#include "bose_device/BoseHeadphones.h"

using namespace cobaltine;
using namespace cobaltine::bose;
using namespace cobaltine::testing;

TEST(BoseCatalog, ClaimsTheHeadsetsSerialPortAndMakesItsDeviceObject) {
    const DriverCatalog& catalog = driverCatalog();
    EXPECT_EQ(catalog.brand, "Bose");
    // Asserted, not just expected, because the next line indexes the vector.
    ASSERT_EQ(catalog.classic.size(), 1U);
    const ClassicProfile& profile = catalog.classic[0];
    EXPECT_EQ(profile.id, "bose");
    EXPECT_EQ(profile.vendorIDs, (std::set<int>{0x9E}));
    EXPECT_EQ(profile.services,
              (std::vector<std::string>{"1101", "00000000-DECA-FADE-DECA-DEAFDECACAFF"}));
    EXPECT_FALSE(catalog.bluetooth);
    EXPECT_FALSE(catalog.system);
    ASSERT_EQ(catalog.protocols.size(), 1U);
    EXPECT_EQ(catalog.protocols[0].name, "BMAP");
    ASSERT_EQ(catalog.protocols[0].tested.size(), 1U);
    EXPECT_EQ(catalog.protocols[0].tested[0].product, (ProductID{0x9E, 0x4020}));

    // The profile chooses the serial port of the vendor's headset and its make gives a device
    // object that identifies over that channel.
    BoseBench bench;
    const ClassicLink link = bench.classicLink();
    EXPECT_EQ(profile.service(link.device), link.service);
    auto device = profile.make(link);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->workerSuffix(), ".bose.device");
    const auto identity = bench.run([&] { return device->identify(); });
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->name, "QuietComfort 35 II");
    const auto battery = bench.run([&] { return device->battery(); });
    // The result and the optional inside it both have to hold a value before the percentage is
    // read.
    ASSERT_TRUE(battery && *battery);
    EXPECT_EQ((*battery)->percent, 80);
}
