/*
 * Runs a FeatureMonitor from node to device: nodes are plugged into a simulated backend, the
 * monitor lists its candidate to a recording listener, and asking it for that candidate's
 * peripheral makes a test device that keeps the exchange it was given. The tests then use that
 * exchange to see which reports reach which node and when a permission holds them back. Listing
 * and making happen on the monitor's own queue, so the fixture starts it and lets pending arrivals
 * through before reading the list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/FeatureMonitor.h"
#include "device_hid/HIDError.h"
#include "peripherals/contract/EventListener.h"
#include "runtime/JobQueue.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int vendorID = 0x0B05;
constexpr HIDUsage featureChannelOf{0xFF00, 0x02};
constexpr HIDUsage eventChannel{0xFF01, 0x01};
// Feature reports 5 and 6 of 64 and 20 bytes, the id counted.
const Bytes features = collection(featureChannelOf, {feature(5, 63), feature(6, 19)});
const Bytes events = collection(eventChannel, {input(7, 15)});
const Bytes withMouse = joined({features, collection({0x01, 0x02}, {input(1, 8)})});

struct FeatureMonitorFixture {
    explicit FeatureMonitorFixture(bool isLowEnergy, bool hasEvents = true) {
        const FeatureProfile profile(
            "features", vendorID, std::nullopt, featureChannelOf, FeatureFormat({{5, 64}, {6, 20}}),
            hasEvents ? std::optional(EventFormat(eventChannel, {{7, 16}})) : std::nullopt,
            isLowEnergy,
            [this](std::shared_ptr<FeatureExchange> exchange, DeviceCandidate candidate,
                   HIDInterface interface, std::shared_ptr<OriginalStore>) {
                // Keeps what the monitor hands over, so a test can look at the exchange, candidate
                // and interface. This closure runs on the monitor's queue, which the first test
                // checks by thread name.
                auto device = std::make_shared<MadeDevice>();
                device->exchange = std::move(exchange);
                device->candidate = std::move(candidate);
                device->interface = std::move(interface);
                return device;
            });
        DriverCatalog catalog;
        catalog.brand = "Asus";
        catalog.features = {profile};
        // Reads the flag anew at each check, so a test can grant the permission after the device
        // is made.
        const auto isGranted = [this](SystemPermission) { return granted.load(); };
        source = std::make_unique<FeatureMonitor>(backend, profile, nullptr,
                                                  Claims({catalog}, isGranted), isGranted);
    }

    // Starts the source and opens its one candidate.
    std::shared_ptr<MadeDevice> open() {
        source->start(heard.listener());
        (void)source->detection(DeviceCandidate{});  // after every arrival so far
        EXPECT_EQ(heard.last().size(), 1u);
        if (heard.last().empty()) return nullptr;
        auto device = source->peripheral(heard.last().front());
        EXPECT_TRUE(device.has_value());
        return device ? std::dynamic_pointer_cast<MadeDevice>(*device) : nullptr;
    }

    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    // Like heard, declared before source: the check that source holds reads it, and members are
    // destroyed in reverse order.
    std::atomic<bool> granted = false;
    Heard heard;  // outlives the source, whose queue tells it
    std::unique_ptr<FeatureMonitor> source;
};

}  // namespace

TEST(FeatureMonitor, AUSBDeviceGetsTheEventsOfASiblingItsProfileHears) {
    const struct {
        const char* what;
        bool hasSibling;
        bool profileHasEvents;
    } rows[] = {
        {"a sibling carries the events", true, true},
        {"no sibling", false, true},
        {"a profile without events", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FeatureMonitorFixture f(false, row.profileHasEvents);
        // The declared interfaces are the ones plugged in below, so none is outstanding when the
        // monitor looks at the device.
        const std::set<int> declared = row.hasSibling ? std::set{0, 1} : std::set{1};
        plugged(*f.backend, usbNode(vendorID, 0x500, 1, declared, features));
        std::shared_ptr<ScriptedHidDevice> sibling;
        if (row.hasSibling)
            sibling = plugged(*f.backend, usbNode(vendorID, 0x500, 0, declared, events)).second;
        const auto made = f.open();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->candidate.name, "Device");
        EXPECT_EQ(made->thread, JobQueue::threadName("org.cobaltine.Cobaltine.features"));
        const bool hears = row.hasSibling && row.profileHasEvents;
        EXPECT_EQ(made->exchange->hasEvents(), hears);
        if (!hears) continue;
        // The source listens to the sibling itself.
        const auto heard = made->exchange->listening([&](EventListener& listener) {
            // Sent from inside the callback, when the listener is already in place; sent earlier,
            // the report could pass unheard. Sixteen bytes of 7 give both the id 7 and the length
            // of the event format.
            sibling->sendInput(Bytes(16, 7));
            return listener.await(Seconds{5}, [](ByteView) { return true; });
        });
        EXPECT_EQ(heard, Bytes(16, 7));
    }
}

TEST(FeatureMonitor, ABluetoothLowEnergyDeviceGoesThroughItsOwnNode) {
    FeatureMonitorFixture f(true, false);
    const auto [node, device] = plugged(*f.backend, lowEnergyNode(vendorID, 0x600, withMouse, ""));
    const auto made = f.open();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->candidate.name, "-");
    EXPECT_FALSE(made->exchange->hasEvents());
    // The mouse collection needs input monitoring; nothing reaches the device without it.
    EXPECT_EQ(made->exchange->missing(), SystemPermission::inputMonitoring);
    EXPECT_FALSE(made->exchange->read(6).has_value());
    // An empty log shows that the refused read did not get as far as the device.
    EXPECT_TRUE(device->gets().empty());
    f.granted = true;
    EXPECT_EQ(made->exchange->missing(), std::nullopt);
    ASSERT_TRUE(made->exchange->read(6).has_value());
    ASSERT_TRUE(made->exchange->read(5).has_value());
    // The lengths come from the profile's feature format, 20 for report 6 and 64 for report 5, and
    // the log keeps the order of the reads.
    EXPECT_EQ(device->gets(), (std::vector<ScriptedHidDevice::Get>{{6, 20}, {5, 64}}));
}

TEST(FeatureMonitor, ACandidateThatLeftIsNotFound) {
    FeatureMonitorFixture f(false);
    const auto [node, device] = plugged(*f.backend, usbNode(vendorID, 0x500, 1, {1}, features));
    ASSERT_NE(f.open(), nullptr);
    // A copy, because the listener's last list may change once the node is gone; the monitor must
    // then find nothing behind the old candidate.
    const DeviceCandidate candidate = f.heard.last().front();
    f.backend->unplug(node.name);
    EXPECT_EQ(f.source->peripheral(candidate).error(), HIDError::notFound().any());
}
