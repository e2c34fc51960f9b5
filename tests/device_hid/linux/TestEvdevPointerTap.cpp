// What of the evdev pointer tap runs without the kernel's input devices: the events of a
// synthetic stroke, the access check, and the hub that hands held presses to the button listener.
// Holding real nodes is checked by the kernel bench.
#include <gtest/gtest.h>

#include <fstream>

#include "device_hid/linux/ButtonListener.h"
#include "device_hid/linux/EvdevDevices.h"
#include "device_hid/linux/EvdevPointerTap.h"
#include "runtime/LogCapture.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/ManualExecutor.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

std::vector<std::tuple<int, int, int>> tapEventTuples(const std::vector<input_event>& events) {
    std::vector<std::tuple<int, int, int>> tuples;
    for (const auto& e : events)
        tuples.emplace_back(e.type, e.code, e.value);
    return tuples;
}

}  // namespace

TEST(EvdevPointerTap, AStrokeHoldsItsModifiersAroundTheKeyEachStepReported) {
    const auto sync = std::tuple(EV_SYN, SYN_REPORT, 0);
    const auto key = [](int code, int value) { return std::tuple(EV_KEY, code, value); };
    EXPECT_EQ(tapEventTuples(EvdevPointerTap::strokeEvents({KEY_A, {}})),
              (std::vector{key(KEY_A, 1), sync, key(KEY_A, 0), sync}));
    EXPECT_EQ(
        tapEventTuples(EvdevPointerTap::strokeEvents({KEY_F5, {KEY_LEFTCTRL, KEY_LEFTSHIFT}})),
        (std::vector{key(KEY_LEFTCTRL, 1), sync, key(KEY_LEFTSHIFT, 1), sync, key(KEY_F5, 1), sync,
                     key(KEY_F5, 0), sync, key(KEY_LEFTSHIFT, 0), sync, key(KEY_LEFTCTRL, 0),
                     sync}));
    EXPECT_EQ(EvdevPointerTap::buttonCode(2), BTN_MIDDLE);
    EXPECT_EQ(EvdevPointerTap::buttonCode(7), BTN_TASK);
}

TEST(EvdevPointerTap, HasNoAccessWithoutUinput) {
    TemporaryFolder folder;
    const auto root = folder.store();
    std::filesystem::create_directories(root / "input");
    ManualExecutor executor;
    EvdevPointerTap tap(
        executor,
        {.inputFolder = root / "input", .sysfsInput = root / "sys", .uinput = root / "uinput"});
    EXPECT_FALSE(tap.hasAccess());
    EXPECT_FALSE(tap.start({3}, {KEY_A}, [](int) {}));
    tap.stop();  // harmless when not started
}

// Units of one model on USB, Bluetooth LE and classic Bluetooth, all held: each listener hears
// the presses of its own unit's nodes, as it found them when it started: a press looks nothing
// up in the node tree.
TEST(GrabbedPresses, TheButtonListenerHearsHeldPressesOfItsUnitOnly) {
    using Link = EvdevDevices::Link;
    for (const int unit : {1, 2, 3}) {
        SCOPED_TRACE(unit);
        EvdevDevices devices;
        devices.device("2", 0, {0x01, 0x02}, 1);                                   // event1
        devices.bluetooth(Link::lowEnergy, "c0:ff:ee:00:00:01", {0x01, 0x02}, 1);  // event2
        devices.bluetooth(Link::classic, "00:1b:66:00:00:07", {0x01, 0x02}, 1);    // event3
        devices.device("4", 0, {0x01, 0x02}, 1, EvdevDevices::standardKeys(),
                       EvdevDevices::productID + 1);  // event4, another model
        ManualExecutor executor;
        const auto grabbed = std::make_shared<GrabbedPresses>();
        std::vector<RawInput> heard;
        auto listener = ButtonListener::start(
            {.tree = devices.tree(),
             .inputFolder = EvdevDevices::inputFolder,
             .syscalls = devices.evdev,
             .rescan = std::chrono::hours(1),
             .grabbed = grabbed},
            executor, EvdevDevices::vendorID, EvdevDevices::productID, devices.location(unit),
            [&](const RawInput& input) { heard.push_back(input); });
        ASSERT_NE(listener, nullptr);
        // The tree is gone now; the listener knows its nodes.
        devices.sysfs.remove("devices");
        devices.sysfs.remove("class");

        for (const int event : {1, 2, 3, 4})
            grabbed->pressed("event" + std::to_string(event), {0x09, event, false});
        grabbed->pressed("event" + std::to_string(unit), {0xFF00, 1, false});
        EXPECT_TRUE(heard.empty());  // only through the main executor
        executor.runUntilIdle();
        EXPECT_EQ(heard, (std::vector<RawInput>{{0x09, unit, false}}));

        listener->stop();
        grabbed->pressed("event" + std::to_string(unit), {0x09, 5, false});
        executor.runUntilIdle();
        EXPECT_EQ(heard.size(), 1u);
    }
}
