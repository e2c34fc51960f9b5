#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "drivers/RegisteredSources.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "runtime/ThreadExecutor.h"

using namespace cobaltine;

TEST(RegisteredSources, BuildsTheSourcesOfEveryRegisteredCatalogue) {
    const auto factory = registeredSources(
        std::make_shared<SimulatedHidBackend>(),
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
    const auto sources = factory();
    std::vector<std::string> ids;
    for (const auto& source : sources)
        ids.push_back(source->id());
    // The standard catalogue's LampArray source and the Bluetooth LE source are always there;
    // the ids the store keys its sources by are unique.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "lamparray"), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "ble"), ids.end());
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    // Each call builds new sources.
    EXPECT_NE(factory().front(), sources.front());
}
