/*
 * Exercises HIDMonitor, which watches nodes that fit its matchings, recomputes a selection when
 * one comes or goes, and tells a listener when the selected candidates change. The tests plug
 * nodes into a simulated backend and call sync before looking at results, because the work is done
 * on the monitor's queue. The location queries, such as siblings and detection, are made inside a
 * sync closure and so run on that queue too. Matching by vendor or usage is also checked by
 * itself, without a monitor.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ranges>
#include <string>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/HIDMonitor.h"
#include "device_hid/HIDProperties.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int monitorVendor = 0x1532;
const Bytes monitorMouse = collection({0x01, 0x02}, {input(0, 8)});
const Bytes vendorReports = collection({0xFF00, 0x01}, {feature(0, 90)});

// What a monitor did, as its closures and its listener saw it (all on its queue).
struct Calls {
    int changed = 0;
    std::vector<std::vector<DeviceCandidate>> lists;
};

// A monitor of one vendor's nodes that selects those whose product begins with "Keep", walking
// the nodes backwards so that the listener's sorting shows.
std::unique_ptr<HIDMonitor> keeping(std::shared_ptr<SimulatedHidBackend> backend, Calls& heard) {
    auto monitor = std::make_unique<HIDMonitor>(
        backend, ".test", std::vector{HIDMatching::vendor(monitorVendor)},
        [](const std::vector<HidNode>& nodes, const IsComplete&) {
            // Built anew from the nodes present, so a node that has left drops out without being
            // removed by hand.
            HIDMonitor::Selection selection;
            for (const HidNode& node : nodes | std::views::reverse)
                if (node.properties.product.starts_with("Keep"))
                    HIDMonitor::add(selection,
                                    HIDProperties::candidate(node, "test", monitorVendor, "-"),
                                    node);
            return selection;
        },
        [&heard](const HIDMonitor::Selection&) { ++heard.changed; });
    // heard is captured by reference here and above, so it must outlive the monitor; the tests
    // declare it first.
    monitor->start(
        [&heard](std::vector<DeviceCandidate> list) { heard.lists.push_back(std::move(list)); });
    return monitor;
}

// An empty closure is enough: sync returns after the queue has run it, and with it the arrivals
// and removals queued before.
void settle(HIDMonitor& monitor) {
    monitor.sync([](const HIDMonitor::Selection&) {});
}

std::vector<std::uint64_t> ids(const std::vector<DeviceCandidate>& candidates) {
    std::vector<std::uint64_t> found;
    for (const DeviceCandidate& c : candidates)
        found.push_back(c.id);
    return found;
}

}  // namespace

TEST(HIDMonitor, ListsPresentNodesThenFollowsArrivalsAndRemovals) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    const auto [first, _1] =
        plugged(*backend, usbNode(monitorVendor, 0x100, 0, {0, 1}, monitorMouse, "Keep A"));
    const auto [skipped, _2] =
        plugged(*backend, usbNode(monitorVendor, 0x100, 1, {0, 1}, vendorReports, "Skip"));
    // Same location as first but another vendor, so it passes no matching: it adds neither a
    // selection nor an interface below.
    const auto [other, _3] =
        plugged(*backend, usbNode(0x046D, 0x100, 2, {0}, monitorMouse, "Keep C"));
    const auto [second, _4] =
        plugged(*backend, usbNode(monitorVendor, 0x200, 0, {0}, monitorMouse, "Keep B"));

    Calls heard;
    auto monitor = keeping(backend, heard);
    settle(*monitor);
    EXPECT_EQ(monitor->label(), "org.cobaltine.Cobaltine.test");
    // One selection per matched node present; the listener hears each change, sorted by id.
    EXPECT_EQ(heard.changed, 3);
    // skipped fits the vendor but not the name, so of the three selections one leaves the list as
    // it was and two are told to the listener.
    ASSERT_EQ(heard.lists.size(), 2u);
    EXPECT_EQ(ids(heard.lists.back()),
              (std::vector{first.properties.registryID, second.properties.registryID}));

    // The selected node of a location is its control interface; the other one a sibling.
    const auto [interfaces, siblings] = monitor->sync([&](const HIDMonitor::Selection&) {
        return std::pair(monitor->interfaces(0x100), monitor->siblings(first));
    });
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_TRUE(interfaces[0].isControl);
    EXPECT_FALSE(interfaces[1].isControl);
    EXPECT_EQ(siblings, std::vector{skipped});

    // A leaving node that changes nothing selected runs `changed` only.
    backend->unplug(skipped.name);
    settle(*monitor);
    EXPECT_EQ(heard.changed, 4);
    EXPECT_EQ(heard.lists.size(), 2u);

    backend->unplug(first.name);
    backend->unplug(other.name);
    settle(*monitor);
    // Of the two removals just the one of first counts, as other was not watched: 4 becomes 5.
    EXPECT_EQ(heard.changed, 5);
    ASSERT_EQ(heard.lists.size(), 3u);
    EXPECT_EQ(ids(heard.lists.back()), std::vector{second.properties.registryID});
}

TEST(HIDMonitor, CompletenessAndDetectionOfLocations) {
    const Bytes keyboard = collection({0x01, 0x06}, {input(0, 8)});
    struct Row {
        const char* what;
        std::vector<HidNodeProperties> nodes;  // all at the row's location
        bool isComplete;
        std::vector<std::string> detection;
    };
    const std::int64_t at = 0x300;
    // Names the interfaces the device declares, not the nodes present, so it is the same with two
    // nodes as with three.
    const std::string receiver =
        "usb class 00/00/00 bcdDevice 0200 interfaces [0:03/01/02 1:03/00/00 2:03/01/01]";
    // A location is complete when the interfaces its USB nodes declare are all there. Declared 0 1
    // 2 with 0 and 1 present is not; a Bluetooth node declares none, and an empty location
    // likewise waits for nothing.
    const Row rows[] = {
        {"a receiver with interfaces 0 and 1 of 0 1 2",
         {usbNode(monitorVendor, at, 0, {0, 1, 2}, monitorMouse),
          usbNode(monitorVendor, at, 1, {0, 1, 2}, keyboard)},
         false,
         {"interfaces expected [0 1 2] present [0 1]", receiver}},
        {"the same receiver with all three",
         {usbNode(monitorVendor, at, 0, {0, 1, 2}, monitorMouse),
          usbNode(monitorVendor, at, 1, {0, 1, 2}, keyboard),
          usbNode(monitorVendor, at, 2, {0, 1, 2}, monitorMouse)},
         true,
         {"interfaces expected [0 1 2] present [0 1 2]", receiver}},
        {"a Bluetooth device",
         {lowEnergyNode(monitorVendor, at, monitorMouse)},
         true,
         {"interfaces expected [-] present []"}},
        {"a Bluetooth node beside a whole USB device",
         {lowEnergyNode(monitorVendor, at, monitorMouse),
          usbNode(monitorVendor, at, 0, {0}, monitorMouse)},
         true,
         {"interfaces expected [0] present [0]",
          "usb class 00/00/00 bcdDevice 0200 interfaces [0:03/01/02]"}},
        {"nothing there", {}, true, {"interfaces expected [-] present []"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto backend = std::make_shared<SimulatedHidBackend>();
        for (const HidNodeProperties& properties : row.nodes)
            plugged(*backend, properties);
        Calls heard;
        auto monitor = keeping(backend, heard);
        const auto [complete, detection] = monitor->sync([&](const HIDMonitor::Selection&) {
            return std::pair(monitor->isComplete(at), monitor->detection(at));
        });
        EXPECT_EQ(complete, row.isComplete);
        EXPECT_EQ(detection, row.detection);
    }
}

TEST(HIDMonitor, NodesWithoutLocationShareLocationZero) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    HidNodeProperties bare = usbNode(monitorVendor, 0, 0, {0}, monitorMouse);
    // Plugged in twice, the same properties make two separate nodes. They meet at location 0,
    // where the second counts as a sibling of the first.
    bare.usb.reset();
    const auto [first, _1] = plugged(*backend, bare);
    const auto [second, _2] = plugged(*backend, bare);
    Calls heard;
    auto monitor = keeping(backend, heard);
    const auto [interfaces, siblings] = monitor->sync([&](const HIDMonitor::Selection&) {
        return std::pair(monitor->interfaces(0), monitor->siblings(first));
    });
    EXPECT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(siblings, std::vector{second});
}

TEST(HIDMonitor, MatchesByVendorOrDeclaredUsage) {
    const HIDUsage lamps{0x59, 0x01};
    const Bytes lampArray = collection(lamps, {feature(1, 22)});
    HidNode node;
    // The lamp usage sits in the second of two collections, and that is enough for a match. Page
    // and usage must both agree, though: 0x59 with 0x02 does not match.
    node.properties = usbNode(0x2222, 1, 0, {0}, joined({monitorMouse, lampArray}));
    EXPECT_TRUE(HIDMatching::declaring(lamps).matches(node));
    EXPECT_FALSE(HIDMatching::declaring({0x59, 0x02}).matches(node));
    EXPECT_FALSE(HIDMatching::vendor(monitorVendor).matches(node));
    EXPECT_TRUE(HIDMatching::anyMatches(
        {HIDMatching::vendor(monitorVendor), HIDMatching::vendor(0x2222)}, node));
    EXPECT_FALSE(HIDMatching{}.matches(node));

    // From claims: the generic usages first, then the bound vendors, ascending.
    DriverCatalog razer;
    razer.brand = "Razer";
    ControlProfile control;
    control.id = "razer";
    control.vendorID = monitorVendor;
    razer.controls = {control};
    DriverCatalog apple;
    apple.system = SystemProfile{"apple", {0x05AC}, {"Apple"}};
    // razer comes first in the claims, yet its vendor is last in the result, 0x05AC being lower
    // than 0x1532; the usage comes from the standard catalog and still leads.
    const Claims claims({razer, apple, DriverCatalog::standard()},
                        [](SystemPermission) { return true; });
    EXPECT_EQ(HIDMatching::from(claims),
              (std::vector{HIDMatching::declaring(lamps), HIDMatching::vendor(0x05AC),
                           HIDMatching::vendor(monitorVendor)}));
}

TEST(HIDMonitorDeathTest, SyncOnItsOwnQueueStopsTheProgram) {
    // The threadsafe style starts the test program afresh for the child process instead of going
    // on after a plain fork, which matters where threads are in use, as with the monitor's queue.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner sync would wait for the queue that is busy running the outer closure. The monitor
    // is made inside the statement, so it lives in the child process and ends with it.
    EXPECT_DEATH(
        {
            auto backend = std::make_shared<SimulatedHidBackend>();
            Calls heard;
            auto monitor = keeping(backend, heard);
            monitor->sync([&](const HIDMonitor::Selection&) { settle(*monitor); });
        },
        "wait for itself");
}
