#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device_hid/linux/ButtonListener.h"
#include "device_hid/linux/EvdevDevices.h"
#include "runtime/LogCapture.h"
#include "tests/support/ManualExecutor.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr HIDUsage mouseUsage{0x01, 0x02};
constexpr Seconds patience{5.0};

input_event wheel(std::uint16_t axis, int value) {
    input_event e{};
    e.type = EV_REL;
    e.code = axis;
    e.value = value;
    return e;
}

std::vector<input_event> joinedEvents(std::initializer_list<std::vector<input_event>> parts) {
    std::vector<input_event> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct Listening {
    explicit Listening(int nodes = 1) { devices.device("2", 0, mouseUsage, nodes); }

    std::unique_ptr<ButtonListener> start() {
        return ButtonListener::start(
            {.tree = devices.tree(),
             .inputFolder = EvdevDevices::inputFolder,
             .syscalls = devices.evdev,
             .requestAccess = [this] { ++requests; },
             .rescan = std::chrono::milliseconds(10)},
            executor, EvdevDevices::vendorID, EvdevDevices::productID, devices.location(unit),
            [this](const RawInput& input) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                heard.push_back(input);
            },
            [this] {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                ++ends;
            });
    }

    bool hears(std::size_t count) {
        return executor.runUntil([&] { return heard.size() >= count; }, patience);
    }

    EvdevDevices devices;
    int unit = 1;  // the hidraw node of the unit listened to
    ManualExecutor executor;
    std::thread::id mainThread = std::this_thread::get_id();
    std::vector<RawInput> heard;
    int requests = 0;
    int ends = 0;
};

}  // namespace

TEST(ButtonListener, HearsPressesOfTheListenedPagesOnTheMainExecutor) {
    Listening listening;
    const auto listener = listening.start();
    ASSERT_NE(listener, nullptr);

    listening.devices.evdev->send(
        EvdevDevices::path(1),
        joinedEvents({
            keyEvents(0x09, 3, BTN_MIDDLE, 1),
            keyEvents(0x09, 3, BTN_MIDDLE, 0),  // the release is not heard
            keyEvents(0x09, 1, BTN_LEFT, 1),
            keyEvents(0x07, 0x04, KEY_A, 1),
            keyEvents(0x07, 0x04, KEY_A, 2),    // nor the auto-repeat
            keyEvents(0xFF00, 0x01, BTN_0, 1),  // nor a vendor page
            {wheel(REL_HWHEEL, -1), wheel(REL_HWHEEL, 0), wheel(REL_WHEEL, 1)},
            keyEvents(0x0C, 0xCD, KEY_PLAYPAUSE, 1),
        }));
    ASSERT_TRUE(listening.hears(5));
    EXPECT_EQ(listening.heard, (std::vector<RawInput>{
                                   {0x09, 3, false},
                                   {0x09, 1, false},
                                   {0x07, 0x04, false},
                                   {0x0C, 0x238, true},
                                   {0x0C, 0xCD, false},
                               }));
    // Nothing reaches the owner but through the main executor.
    listening.devices.evdev->send(EvdevDevices::path(1), keyEvents(0x09, 4, BTN_SIDE, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(listening.heard.size(), 5u);
    ASSERT_TRUE(listening.hears(6));
}

TEST(ButtonListener, StartGivesNoneWhenNoNodeOpens) {
    struct Case {
        std::string name;
        int openError;  // 0: the device has no node at all
        int requests;
    };
    for (const Case& c : std::vector<Case>{{"no node", 0, 0},
                                           {"access refused", EACCES, 1},
                                           {"not permitted", EPERM, 1},
                                           {"node gone", ENOENT, 0}}) {
        SCOPED_TRACE(c.name);
        Listening listening(c.openError == 0 ? 0 : 1);
        if (c.openError != 0)
            listening.devices.evdev->setOpenError(EvdevDevices::path(1), c.openError);
        EXPECT_EQ(listening.start(), nullptr);
        EXPECT_EQ(listening.requests, c.requests);
        EXPECT_EQ(listening.devices.evdev->openCount(), 0);
    }
}

TEST(ButtonListener, NodesThatAppearWhileListeningJoin) {
    Listening listening;
    const auto listener = listening.start();
    ASSERT_NE(listener, nullptr);
    // Another unit of the model comes up, then a second interface of the same device and a
    // device of another product.
    listening.devices.device("3", 0, {0x01, 0x06}, 1);
    listening.devices.device("2", 1, {0x01, 0x06}, 1);
    listening.devices.device("2", 2, {0x01, 0x06}, 1, EvdevDevices::standardKeys(),
                             EvdevDevices::productID + 1);
    const auto joins = [&] { return listening.devices.evdev->isOpen(EvdevDevices::path(3)); };
    ASSERT_TRUE(listening.executor.runUntil(joins, patience));
    EXPECT_FALSE(listening.devices.evdev->isOpen(EvdevDevices::path(2)));
    EXPECT_FALSE(listening.devices.evdev->isOpen(EvdevDevices::path(4)));

    listening.devices.evdev->send(EvdevDevices::path(3), keyEvents(0x07, 0x05, KEY_B, 1));
    ASSERT_TRUE(listening.hears(1));
    EXPECT_EQ(listening.heard.front(), (RawInput{0x07, 0x05, false}));
}

// Units of one model on USB, Bluetooth LE and classic Bluetooth, each listened to by its
// location (its USB port, its Bluetooth address): a press on one reaches only the listener meant
// for it.
TEST(ButtonListener, OfUnitsOfAModelHearsOnlyItsOwnOnEveryTransport) {
    using Link = EvdevDevices::Link;
    for (const int unit : {1, 2, 3, 4}) {
        SCOPED_TRACE(unit);
        Listening listening;                                // event1 at "2"
        listening.devices.device("3", 0, {0x01, 0x02}, 1);  // event2, on another port
        listening.devices.bluetooth(Link::lowEnergy, "c0:ff:ee:00:00:01", {0x01, 0x02}, 1);
        listening.devices.bluetooth(Link::classic, "00:1b:66:00:00:07", {0x01, 0x02}, 1);
        listening.unit = unit;
        const auto listener = listening.start();
        ASSERT_NE(listener, nullptr);
        // The other units' presses go first, so any that were heard would come before the last.
        for (const int button : {4, 5}) {
            for (const int twin : {1, 2, 3, 4}) {
                if (twin == unit) continue;
                EXPECT_FALSE(listening.devices.evdev->isOpen(EvdevDevices::path(twin))) << twin;
                listening.devices.evdev->send(EvdevDevices::path(twin),
                                              keyEvents(0x09, 2, BTN_RIGHT, 1));
            }
            listening.devices.evdev->send(EvdevDevices::path(unit),
                                          keyEvents(0x09, button, BTN_LEFT + button - 1, 1));
        }
        ASSERT_TRUE(listening.hears(2));
        EXPECT_EQ(listening.heard, (std::vector<RawInput>{{0x09, 4, false}, {0x09, 5, false}}));
    }
}

TEST(ButtonListener, StoppedWhileTheDeviceSendsDeliversNothingMore) {
    Listening listening(2);
    auto listener = listening.start();
    ASSERT_NE(listener, nullptr);
    std::atomic<bool> sending = true;
    std::thread device([&] {
        while (sending) {
            for (int event : {1, 2})
                listening.devices.evdev->send(EvdevDevices::path(event),
                                              keyEvents(0x09, 3, BTN_MIDDLE, 1));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ASSERT_TRUE(listening.hears(3));

    listener->stop();
    const std::size_t heard = listening.heard.size();
    EXPECT_EQ(listening.devices.evdev->openCount(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    listening.executor.runUntilIdle();
    EXPECT_EQ(listening.heard.size(), heard);
    listener.reset();  // released after stop: nothing more happens
    sending = false;
    device.join();
}

TEST(ButtonListener, AFailingPollIsLoggedAndTold) {
    Listening listening;
    LogCapture capture;
    const auto listener = listening.start();
    ASSERT_NE(listener, nullptr);

    listening.devices.evdev->setPollError(ENOMEM);
    ASSERT_TRUE(listening.executor.runUntil([&] { return listening.ends > 0; }, patience));
    listening.executor.runUntilIdle();
    EXPECT_EQ(listening.ends, 1);
    const auto logged = capture.messages("hid");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("polling its input nodes failed"), std::string::npos);
}
