// The road of a Turtle Beach Burst II Air on its cable: the registered sources open it from the
// simulated HID backend with the originals folder they were given, and the store writes a DPI
// change and a button assignment through it; what the store reads back and publishes is what the
// emulator holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "peripherals/files/OriginalFiles.h"
#include "runtime/ThreadExecutor.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/store/WriteFixture.h"
#include "turtle_beach_device/BurstAirMouse.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using turtlebeach::BurstAirEmulator;

namespace {

// The Burst II Air the cable source offers once it has heard of every node plugged in, opened.
std::shared_ptr<Peripheral> burstAirOpened(const std::shared_ptr<BurstAirEmulator>& emulator,
                                           const std::filesystem::path& originals) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    for (auto& device : turtlebeach::BurstAirHidDescription::devices(emulator))
        (void)backend->plug(std::move(device));
    const auto sources = deviceSources(
        drivers(), std::make_shared<OriginalFiles>(originals),
        std::make_shared<MemoryConfirmations>(), backend,
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
    const auto source = std::ranges::find_if(
        sources, [](const auto& s) { return s->id() == "turtlebeach-burstair"; });
    if (source == sources.end()) return nullptr;
    auto heard = std::make_shared<std::pair<std::mutex, std::vector<DeviceCandidate>>>();
    (*source)->start([heard](std::vector<DeviceCandidate> list) {
        std::lock_guard guard(heard->first);
        heard->second = std::move(list);
    });
    (void)(*source)->detection(DeviceCandidate{});
    std::lock_guard guard(heard->first);
    if (heard->second.size() != 1) return nullptr;
    auto opened = (*source)->peripheral(heard->second.front());
    return opened ? *opened : nullptr;
}

}  // namespace

TEST(DeviceStoreBurstAir, ADPIChangeAndAButtonReachTheMouseAndAreReadBack) {
    const auto emulator = std::make_shared<BurstAirEmulator>(BurstAirEmulator::Connection::cable);
    TemporaryFolder originals;
    const auto mouse = burstAirOpened(emulator, originals.store());
    ASSERT_NE(std::dynamic_pointer_cast<turtlebeach::BurstAirMouse>(mouse), nullptr);
    WriteFixture f(editable(Stored::all()), mouse);
    ASSERT_EQ(f.shownDPI(), 800);  // stage 2 of the factory's five

    f.store->setDPI(3200, std::nullopt);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(emulator->block(0x02, 0, 1)[4], 63);  // stage 2: 3200 / 50 - 1
    EXPECT_EQ(f.shownDPI(), 3200);
    EXPECT_FALSE(f.store->notices.get().contains(f.id));

    const std::vector<InputEntry> entries{{1, InputAction::mouse(MouseButton::middle)}};
    const auto result = f.run(f.store->setInputs(entries, 1));
    ASSERT_TRUE(result && result->has_value());
    EXPECT_EQ((*result)->applied, entries);
    const Bytes buttons = emulator->block(0x03, 0, 0);
    EXPECT_EQ(Bytes(buttons.begin() + 4, buttons.begin() + 8), (Bytes{0x00, 0x00, 0x03, 0x01}));
    const auto table = f.run(f.store->inputTable(1));
    ASSERT_TRUE(table && table->has_value());
    EXPECT_EQ((*table)->entries[1], entries.front());

    // Both regions' originals went into the folder the source was given.
    EXPECT_TRUE(std::filesystem::exists(originals.store() / "burstair-10f5-5002-shared-s1"));
    EXPECT_TRUE(std::filesystem::exists(originals.store() / "burstair-10f5-5002-shared-b1"));
}
