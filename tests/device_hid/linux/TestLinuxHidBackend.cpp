/*
 * Checks what a LinuxHidBackend watch reports at its start, using nodes laid out in a fake sysfs
 * tree. One test has a usable event source and compares the arrivals with the backend's own
 * listing; the other names an unusable source and expects the listing still to be delivered, with
 * one log message for two watches. Callbacks append under a mutex and signal a condition variable,
 * on which the test waits up to 5 s.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "device_hid/Descriptors.h"
#include "device_hid/linux/FakeSysfs.h"
#include "device_hid/linux/LinuxHidBackend.h"
#include "runtime/LogCapture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(LinuxHidBackend, WatchReportsThePresentNodesFirst) {
    FakeSysfs sysfs;
    const Bytes descriptor = collection({0x01, 0x02}, {input(0, 4)});
    const auto device = sysfs.usbDevice(1, "2", "Mouse");
    // Two interfaces of one device get a node each: i = 1 yields the ID suffix 0002 and the name
    // hidraw1, which the last checks expect.
    for (int i : {0, 1})
        sysfs.hidDevice(
            sysfs.usbInterface(device, i, "03/00/00"), "0003:1532:0084.000" + std::to_string(i + 1),
            "HID_ID=0003:00001532:00000084\n", descriptor, "hidraw" + std::to_string(i));
    // Kernel events need no udev daemon: nothing else arrives on this machine's bus meanwhile
    // that would name these fake nodes.
    LinuxHidBackend backend({.sysfs = sysfs.root(), .events = "kernel"});

    std::mutex lock;
    std::condition_variable changed;
    std::vector<HidNodeEvent> events;
    auto subscription = backend.watch([&](const HidNodeEvent& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
        changed.notify_all();
    });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(
            changed.wait_for(guard, std::chrono::seconds(5), [&] { return events.size() == 2; }));
    }
    // The lock was released at the end of the block above, so a callback still waiting for it can
    // finish while the watch is cancelled.
    subscription->cancel();
    std::lock_guard guard(lock);
    // The first arrival must equal the first listed node in full, so the order of the listing
    // matters here as well as its content.
    EXPECT_EQ(events[0], (HidNodeEvent{HidNodeEvent::Kind::arrived, backend.nodes()[0]}));
    EXPECT_EQ(events[1].node.name, "hidraw1");
    EXPECT_EQ(events[1].node.properties.registryID, 2u);
}

TEST(LinuxHidBackend, AWatchThatCannotSubscribeReportsThePresentNodesAndLogsOnce) {
    FakeSysfs sysfs;
    sysfs.hidDevice(sysfs.usbInterface(sysfs.usbDevice(1, "2", "Mouse"), 0, "03/00/00"),
                    "0003:1532:0084.0001", "HID_ID=0003:00001532:00000084\n",
                    collection({0x01, 0x02}, {input(0, 4)}), "hidraw0");
    // No netlink group has this name: the monitor cannot be made.
    LinuxHidBackend backend({.sysfs = sysfs.root(), .events = "nothing"});
    // Capture begins before the first watch, so the messages of both attempts to subscribe are
    // counted.
    LogCapture capture;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> heard;
    std::vector<std::unique_ptr<HidSubscription>> subscriptions;
    // Both watches share one backend and one list, so the single node is heard twice, once for
    // each watch.
    for (int watch = 0; watch < 2; ++watch)
        subscriptions.push_back(backend.watch([&](const HidNodeEvent& event) {
            std::lock_guard guard(lock);
            heard.push_back(event.node.name);
            changed.notify_all();
        }));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(
            changed.wait_for(guard, std::chrono::seconds(5), [&] { return heard.size() == 2; }));
    }
    subscriptions.clear();
    // This read takes no lock and relies on clearing the subscriptions to have ended the
    // callbacks.
    EXPECT_EQ(heard, (std::vector<std::string>{"hidraw0", "hidraw0"}));
    const auto logged = capture.messages("hid");
    // Asserted rather than expected, because the next line indexes the first message.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("only the nodes present now"), std::string::npos);
}
