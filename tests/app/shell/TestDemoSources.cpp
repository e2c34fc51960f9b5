#include <vector>

#include <gtest/gtest.h>

#include "app/shell/DemoSources.h"
#include "peripherals/device/Peripheral.h"
#include "razer_device/RazerCatalog.h"
#include "tests/support/OfferedCandidates.h"

namespace cobaltine {
namespace {

TEST(DemoSources, OfferAWirelessMouseWithABatteryAndAWiredOneThroughTheRazerDriver) {
    DemoSources demo;
    auto sources = demo.sources({razer::driverCatalog()});
    // The Razer catalogue's control source comes first.
    ASSERT_FALSE(sources.empty());
    DeviceSource& source = *sources.front();
    EXPECT_EQ(source.id(), "razer");
    const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
    ASSERT_EQ(candidates.size(), 2U);

    std::vector<std::string> names;
    std::optional<BatteryStatus> battery;
    for (const DeviceCandidate& candidate : candidates) {
        auto device = source.peripheral(candidate);
        ASSERT_TRUE(device.has_value());
        auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        names.push_back(identity->name.value_or(""));
        // The one behind the receiver.
        if (candidate.productID != 0x00E8) continue;
        if (auto reading = (*device)->battery(); reading && *reading) battery = *reading;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Naga V3 Pro", "Naga V3 Pro"}));
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(battery->percent, 55);
}

}  // namespace
}  // namespace cobaltine
