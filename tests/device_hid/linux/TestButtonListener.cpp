#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "device_hid/HidDevices.h"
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

// Unit A (place 0) and its twin B (place 1) of one model, on USB (no link) or Bluetooth, each
// HID device with one node; A's listener also hears what the remapper hands on.
struct Twins {
    using Link = EvdevDevices::Link;

    explicit Twins(std::optional<Link> link) : link(link) {
        plug(0);  // hidraw1, event1
        plug(0);  // hidraw2, event2: stays
    }

    // A HID device of A or B; its node is the one made last.
    void plug(int place) {
        if (!link)
            devices.device(place == 0 ? "2" : "3", interfaces++, mouseUsage, 1);
        else
            devices.bluetooth(*link, place == 0 ? "c0:ff:ee:00:00:01" : "c0:ff:ee:00:00:02",
                              mouseUsage, 1);
    }
    [[nodiscard]] std::unique_ptr<ButtonListener> listen(std::chrono::milliseconds rescan) {
        return ButtonListener::start({.tree = devices.tree(),
                                      .inputFolder = EvdevDevices::inputFolder,
                                      .syscalls = devices.evdev,
                                      .rescan = rescan,
                                      .grabbed = grabbed},
                                     executor, EvdevDevices::vendorID, EvdevDevices::productID,
                                     devices.location(1),
                                     [this](const RawInput& input) { heard.push_back(input); });
    }
    // A new HID device of A, once open, shows a look for nodes after what came before.
    [[nodiscard]] bool looked() {
        plug(0);
        const std::string joined = EvdevDevices::path(devices.events);
        return eventually([&] { return devices.evdev->isOpen(joined); });
    }
    // A press on the node of A that stays, read after whatever came before it: the usages heard
    // until it, in order.
    [[nodiscard]] std::vector<int> heardUntilAPressOfTheStayingNode() {
        devices.evdev->send(EvdevDevices::path(2), keyEvents(0x09, 9, BTN_9, 1));
        const RawInput last{0x09, 9, false};
        EXPECT_TRUE(executor.runUntil(
            [&] { return std::find(heard.begin(), heard.end(), last) != heard.end(); }, patience));
        executor.runUntilIdle();
        std::vector<int> usages;
        for (const RawInput& input : heard)
            usages.push_back(static_cast<int>(input.usage));
        std::sort(usages.begin(), usages.end());
        return usages;
    }

    const std::optional<Link> link;
    EvdevDevices devices;
    int interfaces = 0;
    ManualExecutor executor;
    std::vector<RawInput> heard;
    const std::shared_ptr<GrabbedPresses> grabbed = std::make_shared<GrabbedPresses>();
};

const char* transportOf(const std::optional<EvdevDevices::Link>& link) {
    if (!link) return "USB";
    return *link == EvdevDevices::Link::lowEnergy ? "Bluetooth LE" : "classic";
}

constexpr std::optional<EvdevDevices::Link> transports[] = {
    std::nullopt, EvdevDevices::Link::lowEnergy, EvdevDevices::Link::classic};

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
    ASSERT_TRUE(eventually(joins));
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

// Unit A's listener hears its presses through the remapper, which holds the nodes. A's first HID
// device (its node event1) ends; A's twin B, at another place, comes up with the name event1; A's
// listener looks for new nodes; B's key is pressed. In every order of these (B comes up only
// after the end), with the listener looking again only when told or also every few milliseconds,
// on USB, Bluetooth LE and classic: a press under the name reaches A's listener only while the
// node is A's, whether the remapper hands it on or A's reader could read it from the node.
TEST(ButtonListener, APressUnderTheNameOfAnEndedNodeReachesOnlyTheUnitHoldingItNow) {
    enum class Step { end, reuse, rescan, press };
    constexpr const char* steps[] = {"end", "reuse", "rescan", "press"};
    for (const auto link : transports)
        for (const bool isRescanning : {false, true}) {
            std::vector<Step> order{Step::end, Step::reuse, Step::press};
            if (isRescanning) order.push_back(Step::rescan);
            std::sort(order.begin(), order.end());
            do {
                if (std::find(order.begin(), order.end(), Step::end) >
                    std::find(order.begin(), order.end(), Step::reuse))
                    continue;
                ::testing::Message trace;
                trace << transportOf(link)
                      << (isRescanning ? ", rescanning:" : ", told to look only:");
                for (const Step step : order)
                    trace << " " << steps[static_cast<int>(step)];
                SCOPED_TRACE(trace);

                Twins twins(link);
                const auto listener = twins.listen(isRescanning ? std::chrono::milliseconds(5)
                                                                : std::chrono::hours(1));
                ASSERT_NE(listener, nullptr);
                bool isEnded = false;
                bool isReused = false;
                bool isPressedBeforeTheEnd = false;
                for (const Step step : order)
                    switch (step) {
                        case Step::end:
                            twins.devices.unplug(1);
                            isEnded = true;
                            break;
                        case Step::reuse:
                            twins.devices.reusedEvent = 1;
                            twins.plug(1);
                            isReused = true;
                            break;
                        case Step::rescan:
                            ASSERT_TRUE(twins.looked());
                            break;
                        case Step::press:
                            twins.grabbed->pressed("event1", {0x09, 7, false});
                            if (!isEnded || isReused)
                                twins.devices.evdev->send(EvdevDevices::path(1),
                                                          keyEvents(0x09, 8, BTN_8, 1));
                            isPressedBeforeTheEnd = !isEnded;
                            break;
                    }
                const std::vector<int> expected =
                    isPressedBeforeTheEnd ? std::vector<int>{7, 8, 9} : std::vector<int>{9};
                EXPECT_EQ(twins.heardUntilAPressOfTheStayingNode(), expected);
            } while (std::next_permutation(order.begin(), order.end()));
        }
}

// The listener's look for new nodes finds one of A's named event1; that node ends and A's twin B
// takes its name between the look and the open, so the open gets B's node. It is not kept: no
// press of B reaches A's listener, handed on by the remapper or read from the node.
TEST(ButtonListener, ANodeWhoseNameATwinTookBeforeItOpenedIsNotKept) {
    for (const auto link : transports) {
        SCOPED_TRACE(transportOf(link));
        Twins twins(link);
        const auto listener = twins.listen(std::chrono::milliseconds(5));
        ASSERT_NE(listener, nullptr);
        EvdevDevices& devices = twins.devices;
        std::atomic<bool> isTaken = false;
        devices.evdev->setBeforeOpen([&](const std::string& path) {
            if (path != EvdevDevices::path(1) || isTaken) return;
            devices.unplug(3);  // A's event1 ends as the look opens it, and B takes the name
            devices.reusedEvent = 1;
            twins.plug(1);
            isTaken = true;
        });
        devices.unplug(1);
        devices.reusedEvent = 1;
        twins.plug(0);  // hidraw3: A's node event1 again
        ASSERT_TRUE(eventually([&] { return isTaken.load(); }));
        devices.evdev->setBeforeOpen(nullptr);
        ASSERT_TRUE(twins.looked());  // after the look that opened B's node

        EXPECT_FALSE(devices.evdev->isOpen(EvdevDevices::path(1)));
        twins.grabbed->pressed("event1", {0x09, 7, false});
        devices.evdev->send(EvdevDevices::path(1), keyEvents(0x09, 8, BTN_8, 1));
        EXPECT_EQ(twins.heardUntilAPressOfTheStayingNode(), std::vector<int>{9});
    }
}
