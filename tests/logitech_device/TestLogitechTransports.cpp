// The mouse over the transports a device source hands it: a Bluetooth LE node polled through a
// LowEnergyReportChannel, where replies are told apart by rotating software ids, and the
// emulator hosted as a HID node on the simulated backend.
#include <gtest/gtest.h>

#include "device_hid/LowEnergyReportChannel.h"
#include "device_hid/ProfileMonitor.h"
#include "device_hid/ReportChannel.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "logitech_device/LogitechCatalog.h"
#include "logitech_device/LogitechFixture.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/support/OfferedCandidates.h"

namespace cobaltine::logitech {
namespace {

using Emulator = LogitechEmulator;

class LogitechTransports : public LogitechFixture {};

TEST_F(LogitechTransports, IdentifiesOverBluetoothLowEnergyWithRotatingIds) {
    Emulator::Model g309;
    g309.name = {'G', '3', '0', '9'};
    g309.transports = 0x06;
    g309.models = {0xB03C, 0xC54D, 0};
    const auto emulator = std::make_shared<Emulator>(
        Emulator::Mode::bluetooth, std::map<std::uint8_t, Emulator::Model>{{0xFF, g309}});
    auto backend = std::make_shared<SimulatedHidBackend>();
    const HidNode node = backend->plug(EmulatedReportDevice::make(emulator, emulator->properties()));
    EXPECT_EQ(node.properties.transport, "Bluetooth Low Energy");
    auto channel = std::make_shared<LowEnergyReportChannel>(
        backend, node, HIDPP::format(), 0x11, std::nullopt, [](SystemPermission) { return true; },
        clock, [this](Seconds span) { clock->advance(span); });

    // The six receiver indexes stay silent on Bluetooth: each costs its second of fake time.
    LogitechMouse mouse(channel, originals, clock);
    const auto identity = mouse.identify();
    ASSERT_TRUE(identity) << toText(identity.error());
    EXPECT_EQ(identity->name, "G309");
    EXPECT_EQ(identity->connection, Connection::bluetooth);
    EXPECT_EQ(identity->product, (ProductID{0x046D, 0xB03C}));
    EXPECT_EQ(mouse.device(), 0xFF);

    std::vector<int> ids;
    for (const auto& request : emulator->requests())
        ids.push_back(request.software);
    ASSERT_GE(ids.size(), 16u);
    // 2, 3, ... 15, 1, 2, ...: the id after the initial 1, wrapping after 15.
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], static_cast<int>((i + 1) % 15) + 1) << i;
}

TEST_F(LogitechTransports, TalksThroughAReportChannelOnTheSimulatedBackend) {
    const auto emulator = Emulator::receiver();
    auto backend = std::make_shared<SimulatedHidBackend>();
    const HidNode node = backend->plug(EmulatedReportDevice::make(emulator, emulator->properties()));
    auto opened = ReportChannel::open(*backend, node, HIDPP::format(), ".test");
    ASSERT_TRUE(opened);
    std::shared_ptr<ReportChannel> channel = *opened;
    LogitechMouse mouse(channel, originals);
    const auto identity = mouse.identify();
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->name, "PRO X Superlight 2");
    EXPECT_EQ(succeeded(mouse.battery()), (BatteryStatus{80, false}));

    // Events reach the notice stream through the channel's unsolicited reports.
    auto notices = mouse.notices();
    emulator->sendBatteryEvent(1);
    const auto notice = notices.next(Seconds{5});
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->battery);
    notices.cancel();
    channel->close();
}

TEST_F(LogitechTransports, TheProfileOpensAReceiverAndABluetoothNodeOnTheirChannels) {
    const auto receiver = Emulator::receiver();
    const auto bluetooth = std::make_shared<Emulator>(
        Emulator::Mode::bluetooth, std::map<std::uint8_t, Emulator::Model>{{0xFF, Emulator::Model{}}});
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(EmulatedReportDevice::make(receiver, receiver->properties(0x0015'2000)));
    (void)backend->plug(EmulatedReportDevice::make(bluetooth, bluetooth->properties(0x5E'07)));
    const auto granted = [](SystemPermission) { return true; };
    ProfileMonitor source(backend, LogitechMouse::profile(), originals,
                          Claims({driverCatalog()}, granted),
                          std::make_shared<testing::MemoryConfirmations>(), granted);
    const auto candidates = testing::offeredCandidates(source);
    ASSERT_EQ(candidates.size(), 2u);
    std::map<int, bool> rotates;  // by product id
    for (const DeviceCandidate& candidate : candidates) {
        auto device = source.peripheral(candidate);
        ASSERT_TRUE(device.has_value());
        const auto mouse = std::dynamic_pointer_cast<LogitechMouse>(*device);
        ASSERT_NE(mouse, nullptr);
        rotates[candidate.productID] = mouse->rotates();
    }
    // Polled input reports repeat: only the Bluetooth LE channel needs rotating ids.
    EXPECT_EQ(rotates, (std::map<int, bool>{{0xC54D, false}, {0xB03C, true}}));
}

}  // namespace
}  // namespace cobaltine::logitech
