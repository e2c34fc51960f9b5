// The Kone II from the simulated HID backend through the registered sources to its device object.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/turtle_beach/Kone2HidDescription.h"
#include "peripherals/files/ConfirmationStore.h"
#include "runtime/ThreadExecutor.h"
#include "turtle_beach_device/Kone2Mouse.h"

namespace cobaltine::turtlebeach {
namespace {

// Nothing confirmed, nothing kept.
class Kone2RoadConfirmations final : public ConfirmationStore {
  public:
    std::optional<ProtocolConfirmation> confirmation(const ConfirmationKey&) const override {
        return std::nullopt;
    }
    bool setConfirmation(ProtocolConfirmation, const ConfirmationKey&) override { return true; }
};

TEST(Kone2Road, TheRegisteredSourcesOpenTheEmulatedMouseOnItsCable) {
    auto emulator = std::make_shared<Kone2Emulator>();
    auto backend = std::make_shared<SimulatedHidBackend>();
    (void)backend->plug(Kone2HidDescription::device(emulator));
    const auto sources = deviceSources(
        drivers(), nullptr, std::make_shared<Kone2RoadConfirmations>(), backend,
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bt")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
    const auto source = std::ranges::find_if(
        sources, [](const auto& candidate) { return candidate->id() == "turtlebeach-kone2"; });
    ASSERT_NE(source, sources.end());

    // The list and its mutex sit in one shared allocation that the callback captures by value, so
    // they stay alive for as long as the source holds the callback, even after this test body has
    // returned.
    auto heard = std::make_shared<std::pair<std::mutex, std::vector<DeviceCandidate>>>();
    (*source)->start([heard](std::vector<DeviceCandidate> list) {
        std::lock_guard guard(heard->first);
        heard->second = std::move(list);
    });
    (void)(*source)->detection(DeviceCandidate{});  // after every arrival so far
    // The list is copied under the lock, so the checks and the opening below work on a private
    // snapshot and do not hold the mutex while they call into the source.
    std::vector<DeviceCandidate> candidates;
    {
        std::lock_guard guard(heard->first);
        candidates = heard->second;
    }
    // The count must be asserted, not just expected, because front() on an empty vector is
    // undefined.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x5008);

    auto opened = (*source)->peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    // The source hands back a general peripheral pointer. The cast yields null unless the
    // registered driver built a Kone2Mouse, so it checks the choice of driver as well as giving
    // access to pointerSettings().
    auto mouse = std::dynamic_pointer_cast<Kone2Mouse>(*opened);
    ASSERT_NE(mouse, nullptr);
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->firmware, "1.23");
    EXPECT_EQ(identity->name, "Kone II");
    EXPECT_EQ(identity->serialNumber, "K2A0017342");
    const auto pointer = mouse->pointerSettings();
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->dpi, 800);
}

}  // namespace
}  // namespace cobaltine::turtlebeach
