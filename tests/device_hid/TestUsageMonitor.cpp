/*
 * Checks that UsageMonitor finds devices by the HID usage in a profile and opens them through the
 * profile's factory. The first test supplies its own factory and inspects what the monitor hands
 * it and how often it is called; the second uses the lamp array profile with an emulated device,
 * down to the colour of the lamps and the unplugging. Both plug a node, start the monitor, settle
 * it and only then read the list, since the list is delivered through the monitor's queue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Descriptors.h"
#include "HidDevices.h"
#include "device_hid/HIDError.h"
#include "device_hid/UsageMonitor.h"
#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/lamparray/LampArrayEmulator.h"
#include "peripherals/contract/BoundedFeatures.h"
#include "peripherals/contract/DriverCatalog.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/lamparray/LampArray.h"
#include "runtime/JobQueue.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Page 0x59 is HID's lighting and illumination page; its usage 0x01 is the lamp array.
constexpr HIDUsage usageLamps{0x59, 0x01};

// Claims over one catalogue with every permission granted. The catalogue must contain the profile
// that the monitor under test is built with.
Claims claimsOf(const DriverCatalog& catalog) {
    return Claims({catalog}, [](SystemPermission) { return true; });
}

// Runs after everything the backend reported so far.
void usageSettle(UsageMonitor& source) {
    (void)source.detection(DeviceCandidate{});
}

}  // namespace

TEST(UsageMonitor, BoundsTheTransportToTheFeatureReportsOfTheUsage) {
    // The factory captures these two by reference, so the test can switch it from failing to
    // working later, even though the profile is copied into the catalogue. They are declared
    // before the monitor and outlive it.
    int made = 0;
    std::optional<PeripheralError> failure = PeripheralError::failure;
    const UsageProfile profile(
        "lamps-test", usageLamps,
        [&](std::shared_ptr<FeatureTransport> transport, DeviceCandidate candidate,
            HIDInterface interface) -> AnyResult<std::shared_ptr<Peripheral>> {
            // Counted before the failure check, so a failed attempt counts as well.
            ++made;
            if (failure) return std::unexpected(*failure);
            // Keeps whatever the monitor passed in, for the checks at the end of the test.
            auto device = std::make_shared<MadeDevice>();
            device->feature = std::move(transport);
            device->candidate = std::move(candidate);
            device->interface = std::move(interface);
            return device;
        });
    DriverCatalog catalog;
    catalog.usages = {profile};
    auto backend = std::make_shared<SimulatedHidBackend>();
    // Feature reports of 8, 64 and 12 bytes, the id byte counted; a device without a name.
    plugged(*backend,
            usbNode(0x2222, 0x300, 0, {0},
                    collection(usageLamps, {feature(1, 7), feature(2, 63), feature(3, 11)}), ""));
    Heard heard;  // outlives the source, whose queue tells it
    UsageMonitor source(backend, profile, claimsOf(catalog));
    source.start(heard.listener());
    usageSettle(source);
    ASSERT_EQ(heard.last().size(), 1u);
    const DeviceCandidate candidate = heard.last().front();
    // An empty product name is shown as "-".
    EXPECT_EQ(candidate.name, "-");
    EXPECT_EQ(candidate.vendorID, 0x2222);
    EXPECT_EQ(candidate.source, "lamps-test");

    // The factory's error comes back unchanged and nothing is kept.
    EXPECT_EQ(source.peripheral(candidate).error(), AnyError(PeripheralError::failure));
    // From here on the factory succeeds; the same candidate can be opened again after the failure.
    failure.reset();
    const auto opened = source.peripheral(candidate);
    ASSERT_TRUE(opened.has_value());
    // A second opening returns the same object, unlike SystemMonitor, which makes a new one each
    // time.
    EXPECT_EQ(source.peripheral(candidate), opened);
    // One failed call and one successful one; the repeated opening did not reach the factory.
    EXPECT_EQ(made, 2);
    const auto device = std::dynamic_pointer_cast<MadeDevice>(*opened);
    // The factory receives the general transport type; the cast shows that the monitor wrapped it
    // in the bounded one.
    const auto bounded = std::dynamic_pointer_cast<BoundedFeatures>(device->feature);
    ASSERT_NE(bounded, nullptr);
    // The lengths come from the descriptor plus the id byte: 7 + 1 = 8, 63 + 1 = 64 and 11 + 1 =
    // 12.
    EXPECT_EQ(bounded->reports(), (ReportLengths{{1, 8}, {2, 64}, {3, 12}}));
    EXPECT_FALSE(device->interface.isControl);
    // The made device carries the name of a thread; it must be the one that belongs to a queue
    // labelled with the profile's id.
    EXPECT_EQ(device->thread, JobQueue::threadName("org.cobaltine.Cobaltine.lamps-test"));
}

TEST(UsageMonitor, OpensTheLampArrayEmulatorAndDropsItWhenUnplugged) {
    const auto emulator = std::make_shared<LampArrayEmulator>();
    const LampArrayEmulator::Model& model = emulator->model();
    auto backend = std::make_shared<SimulatedHidBackend>();
    // The descriptor comes from the emulator itself, so the monitor has to find the usage in it.
    // The node is kept because unplugging needs its name.
    const HidNode node = backend->plug(std::make_shared<EmulatedFeatureDevice>(
        emulator,
        usbNode(model.vendorID, 0x400, 0, {0}, emulator->interface().descriptor, model.name)));
    Heard heard;  // outlives the source, whose queue tells it
    UsageMonitor source(backend, UsageProfile::lampArray(), claimsOf(DriverCatalog::standard()));
    source.start(heard.listener());
    usageSettle(source);
    ASSERT_EQ(heard.last().size(), 1u);
    const DeviceCandidate candidate = heard.last().front();
    EXPECT_EQ(candidate.name, model.name);
    EXPECT_EQ(candidate.source, "lamparray");

    // Not const, because the test gives up its own reference further down.
    auto opened = source.peripheral(candidate);
    ASSERT_TRUE(opened.has_value());
    // A plain pointer into the opened peripheral; it must not be used once `opened` is
    // overwritten.
    auto* lighting = capability<LightingDevice>(**opened);
    ASSERT_NE(lighting, nullptr);
    const RGB red{255, 0, 0};
    ASSERT_TRUE(lighting
                    ->setEffect(LightEffect(LightEffect::Kind::fixed, {red}), {LampArray::zone()},
                                std::nullopt)
                    .has_value());
    // A fixed effect on the zone must reach every lamp, so the expected list repeats red at 0xFF
    // lampCount times.
    EXPECT_EQ(emulator->lamps(), std::vector<LampArrayEmulator::Lamp>(
                                     static_cast<std::size_t>(model.lampCount), {red, 0xFF}));

    // Watches the peripheral without keeping it alive. Overwriting `opened` with an error then
    // drops the test's own reference, so after the unplugging the object can only survive if
    // something else, such as the monitor, still holds it.
    const std::weak_ptr<Peripheral> kept = *opened;
    opened = HIDError::notFound().unexpected();
    backend->unplug(node.name);
    usageSettle(source);
    EXPECT_TRUE(heard.last().empty());
    EXPECT_TRUE(kept.expired());
}
