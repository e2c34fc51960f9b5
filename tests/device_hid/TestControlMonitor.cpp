/*
 * Tests a monitor that serves one control profile on a simulated HID backend. A plugged node that
 * fits becomes a candidate and reaches the listener; `peripheral()` then opens it and lets one of
 * the profile's two factories build the object, `make` for a control interface and `lamps` for a
 * lamp interface. The backend's reports are handled on the monitor's queue, so a test calls
 * `settle()` before it reads what was heard. An object is kept for as long as its candidate stays
 * selected.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/ControlMonitor.h"
#include "device_hid/HIDError.h"
#include "device_hid/USBTransport.h"
#include "runtime/JobQueue.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr int razerVendor = 0x1532;
// The feature report of 90 bytes equals the profile's `reportLength`, which makes this a control
// interface. The reports of the lamp descriptor below have 22, 9 and 1 bytes, so that one can be
// matched only by its usage.
const Bytes mouseDescriptor = collection({0x01, 0x02}, {input(0, 8), feature(0, 90)});
const Bytes lampsOnly = collection({0x59, 0x01}, {feature(1, 22), feature(2, 9), feature(3, 1)});

// What the profile's factories were asked, and what `lamps` answers.
struct Factories {
    // The factories count on the monitor's queue; the tests read the counters after `peripheral()`
    // has returned.
    int made = 0;
    int lamps = 0;
    std::optional<PeripheralError> lampsFailure{};
};

// Both factories keep a reference to the argument, so it has to outlive every copy of the profile.
// The fixture ensures this by declaring `factories` before `source`.
ControlProfile profile(Factories& factories) {
    ControlProfile p;
    p.id = "razer";
    p.vendorID = razerVendor;
    p.reportLength = 90;
    p.anchor = {0x01, 0x02};
    p.lampUsage = HIDUsage{0x59, 0x01};
    p.fallbackName = "Razer Device";
    p.make = [&factories](std::shared_ptr<ControlTransport> transport, DeviceCandidate candidate,
                          std::shared_ptr<OriginalStore>) {
        ++factories.made;
        auto device = std::make_shared<MadeDevice>();
        // The made device keeps what it was given, so a test can see which kind of transport the
        // monitor opened.
        device->control = std::move(transport);
        device->candidate = std::move(candidate);
        return device;
    };
    p.lamps = [&factories](std::shared_ptr<FeatureTransport> transport, DeviceCandidate candidate,
                           HIDInterface interface) -> AnyResult<std::shared_ptr<Peripheral>> {
        // Counted before the failure is returned, so a refused attempt counts as well.
        ++factories.lamps;
        if (factories.lampsFailure) return std::unexpected(*factories.lampsFailure);
        auto device = std::make_shared<MadeDevice>();
        device->feature = std::move(transport);
        device->candidate = std::move(candidate);
        device->interface = std::move(interface);
        return device;
    };
    return p;
}

struct ControlMonitorFixture {
    std::shared_ptr<SimulatedHidBackend> backend = std::make_shared<SimulatedHidBackend>();
    Factories factories;
    Heard heard;  // outlives the source, whose queue tells it
    std::unique_ptr<ControlMonitor> source;

    ControlMonitorFixture() {
        DriverCatalog catalog;
        catalog.brand = "Razer";
        catalog.controls = {profile(factories)};
        // The profile goes in twice: as the one this monitor serves, and inside the catalogue from
        // which `Claims` decides whose an interface is.
        source = std::make_unique<ControlMonitor>(
            backend, catalog.controls.front(), nullptr,
            Claims({catalog}, [](SystemPermission) { return true; }));
    }
    // Runs after everything the backend reported so far.
    void settle() { (void)source->detection(DeviceCandidate{}); }
    // Returns null if opening fails or another type comes back, so callers check the pointer
    // before using it.
    std::shared_ptr<MadeDevice> open(const DeviceCandidate& candidate) {
        auto device = source->peripheral(candidate);
        EXPECT_TRUE(device.has_value());
        return device ? std::dynamic_pointer_cast<MadeDevice>(*device) : nullptr;
    }
};

}  // namespace

TEST(ControlMonitor, OpensAControlInterfaceOnceWhileItStaysSelected) {
    ControlMonitorFixture f;
    // The node is there before the monitor starts, so devices already present have to be found
    // too.
    const auto [node, _] =
        plugged(*f.backend, usbNode(razerVendor, 0x100, 0, {0}, mouseDescriptor, "Basilisk"));
    f.source->start(f.heard.listener());
    f.settle();
    ASSERT_EQ(f.heard.last().size(), 1u);
    const DeviceCandidate candidate = f.heard.last().front();
    EXPECT_EQ(candidate.source, "razer");
    EXPECT_EQ(candidate.name, "Basilisk");
    EXPECT_EQ(candidate.id, node.properties.registryID);

    const auto device = f.open(candidate);
    ASSERT_NE(device, nullptr);
    // The second request gets the kept object, and the count of 1 shows that the factory was not
    // called again.
    EXPECT_EQ(f.open(candidate), device);
    EXPECT_EQ(f.factories.made, 1);
    const auto transport = std::dynamic_pointer_cast<USBTransport>(device->control);
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(transport->length(), 90);
    // Made on the monitor's queue, which every control monitor labels alike.
    EXPECT_EQ(device->thread, JobQueue::threadName("org.cobaltine.Cobaltine.monitor"));
    ASSERT_EQ(f.source->interfaces(candidate).size(), 1u);
    EXPECT_TRUE(f.source->interfaces(candidate).front().isControl);

    // Unplugged: the object goes with its candidate, and a late request finds nothing.
    const std::weak_ptr<MadeDevice> kept = device;
    f.backend->unplug(node.name);
    f.settle();
    EXPECT_TRUE(f.heard.last().empty());
    EXPECT_EQ(kept.use_count(), 1);  // only the test's own reference is left
    EXPECT_EQ(f.source->peripheral(candidate).error(), HIDError::notFound().any());
}

TEST(ControlMonitor, ALampInterfaceOpensWithLampsAndFailuresKeepNothing) {
    ControlMonitorFixture f;
    const auto [node, _] = plugged(*f.backend, usbNode(razerVendor, 0x200, 0, {0}, lampsOnly, ""));
    f.source->start(f.heard.listener());
    f.settle();
    ASSERT_EQ(f.heard.last().size(), 1u);
    const DeviceCandidate candidate = f.heard.last().front();
    // The node was plugged with an empty name, so the profile's `fallbackName` takes its place.
    EXPECT_EQ(candidate.name, "Razer Device");

    // A factory's error comes back unchanged, and the next request tries again.
    f.factories.lampsFailure = PeripheralError::busy;
    EXPECT_EQ(f.source->peripheral(candidate).error(), AnyError(PeripheralError::busy));
    f.factories.lampsFailure.reset();
    const auto device = f.open(candidate);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->feature, nullptr);
    EXPECT_TRUE(device->interface.isControl);
    // One refused call and one successful: the failure was not remembered in place of an object.
    EXPECT_EQ(f.factories.lamps, 2);
    EXPECT_EQ(f.factories.made, 0);
}

TEST(ControlMonitor, ATransportThatCannotOpenFailsTheRequest) {
    ControlMonitorFixture f;
    const auto [node, _] =
        plugged(*f.backend, usbNode(razerVendor, 0x100, 0, {0}, mouseDescriptor));
    // Refuses only the opening. The node is still listed, so a candidate appears and the error
    // shows up on request, with its system code.
    f.backend->setFaults(node.name, {.openRefused = EACCES});
    f.source->start(f.heard.listener());
    f.settle();
    ASSERT_EQ(f.heard.last().size(), 1u);
    EXPECT_EQ(f.source->peripheral(f.heard.last().front()).error(),
              HIDError::openFailed(EACCES).any());
    // The transport is opened before the factory is called, so the factory never gets one that
    // does not work.
    EXPECT_EQ(f.factories.made, 0);
}
