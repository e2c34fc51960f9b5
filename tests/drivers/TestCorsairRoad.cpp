/*
 * Follows a Corsair mouse along the whole road from the registered drivers to its battery level,
 * with an emulated receiver in place of hardware. The emulator is plugged into a simulated HID
 * backend, the sources are built on that backend, and the one for Corsair offers a candidate that
 * is then opened and questioned. The assertions on the way guard the steps after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "corsair_device/CorsairPeripheral.h"
#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/files/ConfirmationStore.h"
#include "runtime/ThreadExecutor.h"
#include "tests/support/OfferedCandidates.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

// Nothing confirmed, nothing kept.
class NoCorsairConfirmations final : public ConfirmationStore {
  public:
    std::optional<ProtocolConfirmation> confirmation(const ConfirmationKey&) const override {
        return std::nullopt;
    }
    // Reports success although the value is dropped, so a later lookup still finds nothing.
    bool setConfirmation(ProtocolConfirmation, const ConfirmationKey&) override { return true; }
};

}  // namespace

TEST(CorsairRoad, TheRegisteredSourcesOpenTheMouseBehindItsReceiver) {
    auto emulator = std::make_shared<BragiEmulator>(CorsairPresets::receiver());
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(EmulatedReportDevice::make(emulator, emulator->properties()));
    // The sources share the backend that holds the emulator, and both kinds of Bluetooth are
    // simulated so that no radio is needed.
    const auto sources = deviceSources(
        drivers(), nullptr, std::make_shared<NoCorsairConfirmations>(), backend,
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bt")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
    // Looks the source up by id, so the order of the drivers does not matter.
    const auto found =
        std::ranges::find_if(sources, [](const auto& source) { return source->id() == "corsair"; });
    ASSERT_NE(found, sources.end());
    const std::vector<DeviceCandidate> candidates = cobaltine::testing::offeredCandidates(**found);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x2B00);

    auto opened = (*found)->peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    // The cast gives null if a different kind of peripheral was opened.
    auto mouse = std::dynamic_pointer_cast<CorsairPeripheral>(*opened);
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(mouse->isReceiver());
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity.has_value()) << toText(identity.error());
    // The name is that of the mouse, although the peripheral opened is the receiver.
    EXPECT_EQ(identity->name, "NIGHTSWORD v2 WIRELESS");
    EXPECT_EQ(identity->connection, Connection::wireless);
    EXPECT_EQ(identity->firmware, "1.2.57");
    EXPECT_TRUE(identity->unit.has_value());
    const auto battery = mouse->battery();
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(*battery, (BatteryStatus{82, false}));
}
