/*
 * Drives emulated Turtle Beach mice from simulated HID interfaces through the registered device
 * sources to opened driver objects. The helpers plug an emulator's interfaces into a backend,
 * build the sources over it, pick one by id and collect the candidates it offers. Each test then
 * opens its single candidate, casts it to the expected mouse type and compares what the mouse
 * reports with what the emulator holds. Interfaces are plugged in before a source starts, and
 * candidates are read after a detection call that follows the arrivals. The emulator stays shared
 * with the test, which can press its button or inspect its memory while the mouse is open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "device_hid/DeviceSources.h"
#include "drivers/Drivers.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "emulators/turtle_beach/Kone2HidDescription.h"
#include "emulators/turtle_beach/Swarm2HidDescription.h"
#include "peripherals/files/ConfirmationStore.h"
#include "runtime/ThreadExecutor.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/Swarm2Mouse.h"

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

// The sources of the registry over a backend with the given interfaces plugged in.
std::vector<std::shared_ptr<DeviceSource>> turtleBeachSources(
    std::vector<std::shared_ptr<EmulatedHidDevice>> devices) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    // The loop variable is a non-const reference so that each pointer can be moved out of the
    // by-value vector. The vector is left holding null pointers and is not used again.
    for (auto& device : devices)
        (void)backend->plug(std::move(device));
    return deviceSources(
        drivers(), nullptr, std::make_shared<NoTurtleBeachConfirmations>(), backend,
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bt")),
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic")));
}

// Takes the emulator instead of its interfaces, since one Burst Air can show several HID nodes.
// Which nodes appear follows from the connection the emulator was built with, so the receiver and
// Bluetooth LE tests share this helper.
std::vector<std::shared_ptr<DeviceSource>> turtleBeachSources(
    const std::shared_ptr<BurstAirEmulator>& emulator) {
    return turtleBeachSources(BurstAirHidDescription::devices(emulator));
}

// The candidates a source offers once it has heard of every node plugged in so far.
std::vector<DeviceCandidate> turtleBeachOffered(DeviceSource& source) {
    // Heap storage shared with the callback, because the source outlives this function and may
    // call back after it has returned. Locals captured by reference would be gone by then.
    auto heard = std::make_shared<std::pair<std::mutex, std::vector<DeviceCandidate>>>();
    source.start([heard](std::vector<DeviceCandidate> list) {
        std::lock_guard guard(heard->first);
        heard->second = std::move(list);
    });
    (void)source.detection(DeviceCandidate{});  // after every arrival so far
    // The returned copy is made before the guard is released, so a list arriving at the same
    // moment cannot change it halfway.
    std::lock_guard guard(heard->first);
    return heard->second;
}

// Returns null for an id that is not registered, which lets a test stop with ASSERT_NE. A caller
// that dereferences the result directly relies on the id being in the list.
std::shared_ptr<DeviceSource> turtleBeachSource(
    const std::vector<std::shared_ptr<DeviceSource>>& sources, const std::string& id) {
    const auto found =
        std::ranges::find_if(sources, [&](const auto& source) { return source->id() == id; });
    return found == sources.end() ? nullptr : *found;
}

}  // namespace

TEST(TurtleBeachRoad, TheRegisteredSourcesOpenTheEmulatedMouseBehindItsReceiver) {
    // The connection chosen here decides the expected results below: product 0x5004, a candidate
    // from the plain source and none from the Bluetooth LE one, and a wireless identity.
    auto emulator = std::make_shared<BurstAirEmulator>(BurstAirEmulator::Connection::receiver);
    const auto sources = turtleBeachSources(emulator);
    const auto source = turtleBeachSource(sources, "turtlebeach-burstair");
    ASSERT_NE(source, nullptr);
    const std::vector<DeviceCandidate> candidates = turtleBeachOffered(*source);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x5004);
    EXPECT_TRUE(
        turtleBeachOffered(*turtleBeachSource(sources, "turtlebeach-burstair-ble")).empty());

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
    // The link comes up asynchronously, so it is polled every 5 ms for at most 10 seconds. A
    // steady clock keeps the limit unaffected by changes to the system time, and the assertion
    // after the loop tells a present link from an expired wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!mouse->link().isPresent() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(mouse->link().isPresent());
    // The notice stream was taken and the link confirmed before this press, so the change has a
    // listener when it happens.
    emulator->pressDPIButton();
    EXPECT_EQ(notices.next(Seconds{10}), (ChangeNotice{{Capability::pointer}, false}));
    // Read from the emulator's own block, so this checks the state of the device and not a value
    // the mouse object remembers.
    EXPECT_EQ(emulator->block(0x02, 0, 1)[1], 2);
}

TEST(TurtleBeachRoad, TheBluetoothLowEnergyNodeOpensThroughItsOwnProfile) {
    auto emulator = std::make_shared<BurstAirEmulator>(BurstAirEmulator::Connection::lowEnergy);
    const auto sources = turtleBeachSources(emulator);
    // The same node must not be offered by both sources, or one mouse would be listed twice. The
    // receiver test checks the opposite direction.
    EXPECT_TRUE(turtleBeachOffered(*turtleBeachSource(sources, "turtlebeach-burstair")).empty());
    const auto source = turtleBeachSource(sources, "turtlebeach-burstair-ble");
    ASSERT_NE(source, nullptr);
    const std::vector<DeviceCandidate> candidates = turtleBeachOffered(*source);
    ASSERT_EQ(candidates.size(), 1u);
    auto opened = source->peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    auto mouse = std::dynamic_pointer_cast<BurstAirMouse>(*opened);
    ASSERT_NE(mouse, nullptr);
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->connection, Connection::bluetooth);
    EXPECT_EQ(identity->firmware, "1.12");
    // No event channel over Bluetooth LE: the notices end at once.
    auto notices = mouse->notices();
    // With a zero wait, nullopt alone could also mean that nothing has arrived yet. The
    // isFinished() check below is what shows that the stream has ended.
    EXPECT_EQ(notices.next(Seconds{0}), std::nullopt);
    EXPECT_TRUE(notices.isFinished());
}

TEST(TurtleBeachRoad, TheRegisteredSourcesOpenTheBurstIIProBehindItsReceiverWithItsEvents) {
    const auto emulator = Swarm2Emulator::make(Swarm2Emulator::Connection::receiver);
    const auto sources = turtleBeachSources(Swarm2HidDescription::devices(emulator));
    const auto source = turtleBeachSource(sources, "turtlebeach-swarm2");
    ASSERT_NE(source, nullptr);
    const std::vector<DeviceCandidate> candidates = turtleBeachOffered(*source);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x5029);
    auto opened = source->peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    auto mouse = std::dynamic_pointer_cast<Swarm2Mouse>(*opened);
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(mouse->byReceiver());
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->firmware, "1.23");
    EXPECT_EQ(identity->connection, Connection::wireless);
    // The sibling event interface carries the acknowledgement of a polling-rate write.
    EXPECT_TRUE(mouse->means().at(Stored::rate).isAvailable());
    // The result of make is dereferenced without a check, so 2000 has to be a rate it accepts. The
    // emulator's sensor block is then read to see that the write reached the device.
    ASSERT_TRUE(mouse->setPollingRate(*PollingRate::make({}, 2000)));
    EXPECT_EQ(emulator->sensorBlock(0)[2], 1);
    // The emulator's session flag confirms that leaving took effect on the device side, beyond the
    // call reporting success.
    ASSERT_TRUE(mouse->leaveTemporaryMode());
    EXPECT_FALSE(emulator->isSessionOpen());
}

TEST(TurtleBeachRoad, TheRegisteredSourcesOpenTheEmulatedKoneIIOnItsCable) {
    auto emulator = std::make_shared<Kone2Emulator>();
    // The braces build a one-element vector, which selects the overload taking interfaces; the
    // emulator overload accepts a Burst Air only.
    const auto sources = turtleBeachSources({Kone2HidDescription::device(emulator)});
    const auto source = turtleBeachSource(sources, "turtlebeach-kone2");
    ASSERT_NE(source, nullptr);
    const std::vector<DeviceCandidate> candidates = turtleBeachOffered(*source);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates.front().productID, 0x5008);
    // The sources share one backend, so this shows that the Kone II's node is not also claimed by
    // the Burst Air source.
    EXPECT_TRUE(turtleBeachOffered(*turtleBeachSource(sources, "turtlebeach-burstair")).empty());

    auto opened = source->peripheral(candidates.front());
    ASSERT_TRUE(opened.has_value());
    auto mouse = std::dynamic_pointer_cast<Kone2Mouse>(*opened);
    ASSERT_NE(mouse, nullptr);
    const auto identity = mouse->identify();
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->name, "Kone II");
    EXPECT_EQ(identity->firmware, "1.23");
    EXPECT_EQ(identity->serialNumber, "K2A0017342");
    const auto pointer = mouse->pointerSettings();
    ASSERT_TRUE(pointer.has_value());
    EXPECT_EQ(pointer->dpi, 800);
}
