// The classic Bluetooth road end to end: a Bose headset paired and connected on the simulated
// classic platform, found by the classic source through the Bose catalogue's profile, opened by
// the store over its serial-port channel, identified and its battery read.
#include <gtest/gtest.h>

#include "bose_device/BoseCatalog.h"
#include "bose_device/BoseHeadphones.h"
#include "device_hid/ClassicSource.h"
#include "emulators/bluetooth/SdpElements.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/bose/BoseHeadsetEmulator.h"
#include "runtime/ThreadExecutor.h"
#include "tests/store/StoreFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(DeviceStoreBose, OpensAClassicHeadsetThroughTheCatalogAndReadsIt) {
    BoseHeadsetEmulator::State state;
    state.battery = 55;
    state.hosts = {{.address = {0x3C, 0x22, 0xFB, 0x10, 0x20, 0x30}, .status = 3, .name = "Desk"},
                   {.address = {0x88, 0x66, 0x5A, 0x01, 0x02, 0x03}, .status = 0, .name = "Phone"}};
    const auto headset = std::make_shared<BoseHeadsetEmulator>(state);
    using namespace SdpElements;
    SimulatedClassicPlatform::Device device;
    device.paired = {.address = "04:52:C7:00:33:44",
                     .name = "Bose QC35 II",
                     .classMajor = 4,
                     .classMinor = 6,
                     .isConnected = true};
    device.records = attributeLists(
        {serviceRecord({uuid16(0x1101)}, "SPP", 8), pnpRecord(1, 0x009E, 0x4020, 0x100)});
    device.peers[8] = headset;
    auto platform =
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic"));
    platform->add(std::move(device));

    StoreFixture f;
    f.sources = {std::make_shared<ClassicSource>(bose::driverCatalog().classic, platform)};
    f.store->start();
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return !f.store->links.get().empty() && f.store->inFlight.empty(); }, Seconds{10}));

    // The whole state is read on the device's worker; the paired hosts come last.
    ASSERT_TRUE(f.executor.runUntil(
        [&] { return f.store->links.get().front().device.state.hosts.has_value(); }, Seconds{10}));

    const DeviceStore::Link& link = f.store->links.get().front();
    EXPECT_EQ(link.candidate.source, "classic");
    EXPECT_NE(std::dynamic_pointer_cast<bose::BoseHeadphones>(link.peripheral), nullptr);
    EXPECT_EQ(link.device.name, "QuietComfort 35 II");
    EXPECT_EQ(link.device.kind, PeripheralKind::headset);
    EXPECT_EQ(link.device.firmware, "4.5.2");
    ASSERT_TRUE(link.device.battery.has_value());
    EXPECT_EQ(link.device.battery->percent, 55);
    EXPECT_EQ(link.device.state.hosts->hosts.size(), 2U);
    ASSERT_TRUE(link.device.state.audio.has_value());
    EXPECT_TRUE(link.device.state.audio->settings.contains(AudioSetting::noiseCancelling));
    ASSERT_TRUE(link.device.state.name.has_value());
    EXPECT_EQ(link.device.state.name->value, "Bose QC35 II");
    // The driver spoke BMAP on the channel: the version request came first.
    ASSERT_FALSE(headset->requests().empty());
    EXPECT_EQ(headset->requests().front(), (Bytes{0x00, 0x01, 0x01, 0x00}));
}
