#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "peripherals/files/ConfirmationStore.h"
#include "runtime/ThreadExecutor.h"
#include "turtle_beach_device/BurstAirMouse.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

// Nothing confirmed, nothing kept.
class NoTurtleBeachConfirmations final : public ConfirmationStore {
  public:
    std::optional<ProtocolConfirmation> confirmation(const ConfirmationKey&) const override {
        return std::nullopt;
    }
    bool setConfirmation(ProtocolConfirmation, const ConfirmationKey&) override { return true; }
};

}  // namespace

TEST(TurtleBeachRoad, TheRegisteredSourcesOpenTheEmulatedMouseBehindItsReceiver) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    auto emulator = std::make_shared<BurstAirEmulator>(BurstAirEmulator::Connection::receiver);
    for (auto& device : BurstAirHidDescription::devices(emulator))
        (void)backend->plug(std::move(device));
    const auto sources =
        deviceSources(drivers(), nullptr, std::make_shared<NoTurtleBeachConfirmations>(), backend,
                      std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bt")));
    const auto found = std::ranges::find_if(
        sources, [](const auto& source) { return source->id() == "turtlebeach-burstair"; });
    ASSERT_NE(found, sources.end());
    const std::shared_ptr<DeviceSource> source = *found;

    std::mutex lock;
    std::vector<DeviceCandidate> heard;
    source->start([&](std::vector<DeviceCandidate> list) {
        std::lock_guard guard(lock);
        heard = std::move(list);
    });
    (void)source->detection(DeviceCandidate{});  // after every arrival so far
    std::vector<DeviceCandidate> candidates;
    {
        std::lock_guard guard(lock);
        candidates = heard;
    }
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x5004);

    auto opened = source->peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    auto mouse = std::dynamic_pointer_cast<BurstAirMouse>(*opened);
    ASSERT_NE(mouse, nullptr);
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->firmware, "1.12");
    EXPECT_EQ(identity->connection, Connection::wireless);

    // The event interface was found beside it: a press of the DPI button arrives as a notice.
    auto notices = mouse->notices();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!mouse->link().isPresent() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(mouse->link().isPresent());
    emulator->pressDPIButton();
    EXPECT_EQ(notices.next(Seconds{10}), (ChangeNotice{{Capability::pointer}, false}));
    EXPECT_EQ(emulator->block(0x02, 0, 1)[1], 2);
}
