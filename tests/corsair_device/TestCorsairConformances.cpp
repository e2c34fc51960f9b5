// What the store sees of a Corsair device: the capabilities the device object offers, the ones a
// Corsair device does not have, and the requirements it answers without touching the device.
#include <gtest/gtest.h>

#include "CorsairDeviceFixture.h"
#include "emulators/corsair/CorsairPresets.h"
#include "peripherals/device/AudioDevice.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/IndicatorDevice.h"
#include "peripherals/device/NamingDevice.h"
#include "peripherals/device/NotifyingDevice.h"
#include "peripherals/device/PermissionedDevice.h"
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/device/TemporaryModeDevice.h"
#include "peripherals/device/TransientDevice.h"
#include "peripherals/device/WheelDevice.h"

namespace cobaltine::corsair {

class CorsairConformanceTest : public CorsairDeviceFixture {};

TEST_F(CorsairConformanceTest, TheCapabilitiesItOffersAndTheOnesItHasNot) {
    Peripheral& peripheral = open(CorsairPresets::model(0x2B1C, true));
    EXPECT_NE(capability<NotedReadings>(peripheral), nullptr);
    EXPECT_NE(capability<PointerDevice>(peripheral), nullptr);
    EXPECT_NE(capability<RateDevice>(peripheral), nullptr);
    EXPECT_NE(capability<PowerDevice>(peripheral), nullptr);
    EXPECT_NE(capability<SensorDevice>(peripheral), nullptr);
    EXPECT_NE(capability<SwitchDevice>(peripheral), nullptr);
    EXPECT_NE(capability<LightingDevice>(peripheral), nullptr);
    EXPECT_NE(capability<ProfileDevice>(peripheral), nullptr);
    EXPECT_NE(capability<RestorableDevice>(peripheral), nullptr);
    EXPECT_NE(capability<SoftwareKeysDevice>(peripheral), nullptr);
    EXPECT_NE(capability<KeyboardDistributionDevice>(peripheral), nullptr);
    EXPECT_NE(capability<ListedDevice>(peripheral), nullptr);
    EXPECT_NE(capability<InputMapDevice>(peripheral), nullptr);
    EXPECT_NE(capability<InputArchiveDevice>(peripheral), nullptr);
    EXPECT_NE(capability<AnalogKeyDevice>(peripheral), nullptr);
    EXPECT_NE(capability<PersistentDevice>(peripheral), nullptr);
    EXPECT_NE(capability<RestartingDevice>(peripheral), nullptr);
    EXPECT_NE(capability<JournaledDevice>(peripheral), nullptr);
    // A whole reading reads the stored profile afresh.
    EXPECT_NE(capability<SnapshotDevice>(peripheral), nullptr);
    const ProbingDevice* prober = capability<ProbingDevice>(peripheral);
    ASSERT_NE(prober, nullptr);
    // Every setting at the first revision.
    EXPECT_TRUE(prober->probeRevisions().empty());

    EXPECT_EQ(capability<WheelDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<IndicatorDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<HostDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<AudioDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<NamingDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<NotifyingDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<TemporaryModeDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<PermissionedDevice>(peripheral), nullptr);
    EXPECT_EQ(capability<TransientDevice>(peripheral), nullptr);
}

// Idle lighting and snap tap fail at once on every Corsair device, the analog keyboard's
// included, and no factory snapshot of the inputs is known; none of them reaches the device.
TEST_F(CorsairConformanceTest, RequirementsAnsweredWithoutTraffic) {
    for (const auto& config : {CorsairPresets::model(0x2B1C, true), CorsairPresets::clipper(),
                               CorsairPresets::receiver()}) {
        auto& corsair = open(config);
        EXPECT_EQ(corsair.setLightIdle(60, LightEffect::Kind::fixed, 1),
                  fail(PeripheralError::notSupported));
        EXPECT_EQ(corsair.setSnapTap(*SnapTap::make(true, std::vector<int>{0x10, 0x11}), 1), fail(PeripheralError::notSupported));
        for (const int set : {1, 2, 3}) {
            const auto snapshot = corsair.inputSnapshot(InputSnapshot::factory, set);
            ASSERT_TRUE(snapshot);
            EXPECT_FALSE(snapshot->has_value());
        }
        EXPECT_TRUE(device->requests().empty());
    }
}

}  // namespace cobaltine::corsair
