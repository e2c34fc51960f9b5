/*
 * Runs the simulated HID backend through the calls used for real nodes: plugging devices in,
 * watching for changes, opening connections and exchanging reports. Most tests plug in an echo
 * device, whose answers repeat what was written, so a lost or shifted byte shows up in the
 * comparison. Others make the backend or an emulator fail and compare the exact errno, or host
 * feature and control emulators behind the same interface. Tests of blocked reads use a second
 * thread and join it before they look at its result.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "device_hid/Descriptors.h"
#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/USBTransport.h"
#include "emulators/hid/EchoHidDevice.h"
#include "emulators/hid/EmulatedControlDevice.h"
#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "emulators/lamparray/LampArrayEmulator.h"
#include "support/FakeControlTransport.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Each call makes a separate device with the same properties, so two plugged-in echoes can be told
// apart only by what the backend assigns. Report 0 has 90 bytes, the size that the transports here
// are made with.
std::shared_ptr<EchoHidDevice> echo() {
    auto device = std::make_shared<EchoHidDevice>(
        HidNodeProperties{.vendorID = 0x1532,
                          .productID = 0x84,
                          .transport = "USB",
                          .location = 0x0001'0200'0000'0000,
                          .product = "Echo",
                          .reportDescriptor = collection({0xFF00, 0x01}, {feature(0, 90)}),
                          .usb = UsbAncestry{.interfaceNumber = 0}});
    // The battery test expects 40, so the 255 in front must be passed over and not reported as a
    // percentage.
    device->setBatteryLevels({255, 40});
    return device;
}

// Neighbouring bytes differ, so a report shifted by an id byte cannot compare equal. Values wrap
// after 255; counting(90, 1) runs from 1 to 90 and stays below that.
Bytes counting(std::size_t length, std::uint8_t first) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

}  // namespace

TEST(SimulatedHidBackend, WatchReportsPresentNodesThenChanges) {
    SimulatedHidBackend backend;
    const HidNode first = backend.plug(echo());
    std::vector<HidNodeEvent> events;
    // The first device is already plugged in, so its arrival must be reported by watch itself.
    auto subscription = backend.watch([&](const HidNodeEvent& e) { events.push_back(e); });
    const HidNode second = backend.plug(echo());
    backend.unplug(first.name);
    // Unplugging a name that is already gone adds no second removed event.
    backend.unplug(first.name);
    subscription->cancel();
    // This removal comes after cancel and must not be recorded; the empty node list at the end
    // shows that it did take place.
    backend.unplug(second.name);

    using Kind = HidNodeEvent::Kind;
    EXPECT_EQ(events,
              (std::vector<HidNodeEvent>{
                  {Kind::arrived, first}, {Kind::arrived, second}, {Kind::removed, first}}));
    EXPECT_NE(first.properties.registryID, second.properties.registryID);
    EXPECT_EQ(first.properties.product, "Echo");
    EXPECT_TRUE(backend.nodes().empty());
}

TEST(SimulatedHidBackend, ReportsTravelAsOnHidraw) {
    SimulatedHidBackend backend;
    const auto device = echo();
    const HidNode node = backend.plug(device);
    EXPECT_EQ(HIDProperties::interface(node, true).featureSize, 90);
    EXPECT_EQ(HIDProperties::batteryPercent(backend, std::vector{node}), 40);

    auto transport = USBTransport::make(backend, node, 90);
    ASSERT_TRUE(transport.has_value());
    // Report 0 reaches the device without an id byte and comes back without one.
    ASSERT_TRUE((*transport)->send(counting(90, 1)).has_value());
    EXPECT_EQ(device->received().back(), counting(90, 1));
    EXPECT_EQ((*transport)->receive(), counting(90, 1));
    // Numbered reports carry their id both ways.
    ASSERT_TRUE((*transport)->setFeature(Bytes{0x06, 0x01, 0x02}).has_value());
    EXPECT_EQ(device->received().back(), (Bytes{0x06, 0x01, 0x02}));
    // The requested length includes the id: 2 bytes return 0x06 and the first data byte, and the
    // stored 0x02 is left out.
    EXPECT_EQ((*transport)->feature(0x06, 2), (Bytes{0x06, 0x01}));
    // The four are send, receive, setFeature and feature. Reading the properties and the battery
    // level and making the transport do not count.
    EXPECT_EQ(backend.requests(), 4u);
}

TEST(SimulatedHidBackend, InputReportsAndClosing) {
    SimulatedHidBackend backend;
    const HidNode node = backend.plug(echo());
    auto connection = std::move(backend.open(node).value());
    // The leading 0 is the report id. The echo comes back as an input report without it.
    ASSERT_TRUE(connection->writeOutput(Bytes{0x00, 0x42}).has_value());
    EXPECT_EQ(connection->readInput(Seconds{1}).value(), std::optional(Bytes{0x42}));
    // Running out of time is a successful read without a report, not an error.
    EXPECT_EQ(connection->readInput(Seconds{0.01}).value(), std::nullopt);

    AnyResult<std::optional<Bytes>> woken;
    std::thread reader([&] { woken = connection->readInput(Seconds{30}); });
    // Gives the reader time to block, so that close has a waiting read to wake. The 30 s limit is
    // far longer than the test should take.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    connection->close();
    // The join must come before woken is read, because the reader thread writes it without a lock.
    reader.join();
    EXPECT_EQ(woken.error(), HIDError::io(ECANCELED).any());
}

TEST(SimulatedHidBackend, Faults) {
    struct Row {
        const char* what;
        SimulatedHidBackend::Faults faults;
        AnyResult<Bytes> answer;  // of receive()
    };
    const Bytes cut(7, 0);  // 8 bytes with the leading one that receive drops
    const Row rows[] = {
        {"I/O error", {.ioError = EIO}, HIDError::io(EIO).unexpected()},
        {"silence", {.isSilent = true}, HIDError::io(ETIMEDOUT).unexpected()},
        {"short reply", {.shortReply = 8}, cut},
        {"unplugged mid-request", {.unplugMidRequest = true}, HIDError::io(ENODEV).unexpected()},
    };
    // A new backend for each row, because faults and the unplugged node would otherwise carry over
    // to the next one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SimulatedHidBackend backend;
        const HidNode node = backend.plug(echo());
        std::vector<HidNodeEvent> events;
        auto subscription = backend.watch([&](const HidNodeEvent& e) { events.push_back(e); });
        auto transport = std::move(USBTransport::make(backend, node, 90).value());
        // Sent before the faults are set, so the fault strikes in receive and not here.
        ASSERT_TRUE(transport->send(Bytes(90, 0)).has_value());
        backend.setFaults(node.name, row.faults);
        EXPECT_EQ(transport->receive(), row.answer);
        // The arrival is always reported; the row that unplugs during the request adds the
        // removal.
        EXPECT_EQ(events.size(), row.faults.unplugMidRequest ? 2u : 1u);
    }

    SimulatedHidBackend backend;
    const HidNode node = backend.plug(echo());
    // A refused open is reported as openFailed, a different error from the io that failing
    // requests give.
    backend.setFaults(node.name, {.openRefused = EACCES});
    EXPECT_EQ(backend.open(node).error(), HIDError::openFailed(EACCES).any());
}

TEST(SimulatedHidBackend, UnplugFailsOpenConnectionsAndWakesReaders) {
    SimulatedHidBackend backend;
    const HidNode node = backend.plug(echo());
    auto connection = std::move(backend.open(node).value());
    AnyResult<std::optional<Bytes>> woken;
    std::thread reader([&] { woken = connection->readInput(Seconds{30}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend.unplug(node.name);
    reader.join();
    // ENODEV tells the reader that the device is gone, where closing the connection itself gives
    // ECANCELED.
    EXPECT_EQ(woken.error(), HIDError::io(ENODEV).any());
    // The connection object outlives its node, and later requests on it must fail too.
    EXPECT_EQ(connection->getFeature(1, 4).error(), HIDError::io(ENODEV).any());
    EXPECT_EQ(backend.open(node).error(), HIDError::openFailed(ENODEV).any());
    // A device plugged in again is another node.
    EXPECT_NE(backend.plug(echo()).properties.registryID, node.properties.registryID);
}

TEST(SimulatedHidBackend, HostsAFeatureEmulator) {
    const auto lamps = std::make_shared<LampArrayEmulator>();
    // The descriptor comes from the emulator, so the usage and feature size checked below are
    // parsed from what it really declares.
    HidNodeProperties properties{.vendorID = lamps->model().vendorID,
                                 .productID = lamps->model().productID,
                                 .transport = "USB",
                                 .product = lamps->model().name,
                                 .reportDescriptor = lamps->interface().descriptor};
    SimulatedHidBackend backend;
    const HidNode node = backend.plug(std::make_shared<EmulatedFeatureDevice>(lamps, properties));
    const HIDInterface interface = HIDProperties::interface(node, true);
    EXPECT_EQ(HIDUsage(interface.usagePage, interface.usage), (HIDUsage{0x59, 0x01}));
    EXPECT_EQ(interface.featureSize, lamps->interface().featureSize);

    auto connection = std::move(backend.open(node).value());
    const auto attributes = connection->getFeature(lamps->model().attributesID, 64);
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(attributes->front(), lamps->model().attributesID);
    // The lamp count, little-endian after the id.
    EXPECT_EQ((*attributes)[1] | (*attributes)[2] << 8, lamps->model().lampCount);
    // The fault is set on the emulator and not on the backend. Its silence must still reach the
    // caller as the same ETIMEDOUT.
    lamps->setFaults({.isSilent = true});
    EXPECT_EQ(connection->getFeature(lamps->model().attributesID, 64).error(),
              HIDError::io(ETIMEDOUT).any());
}

TEST(SimulatedHidBackend, HostsAControlEmulator) {
    // A device that answers each 90-byte request with its first byte incremented.
    const auto device = std::make_shared<FakeControlTransport>();
    // The changed first byte proves that the answer came from this function and is not the request
    // handed back.
    device->respond([](ByteView sent) {
        Bytes reply(sent.begin(), sent.end());
        ++reply[0];
        return std::vector<Bytes>{reply};
    });
    SimulatedHidBackend backend;
    const HidNode node = backend.plug(std::make_shared<EmulatedControlDevice>(
        device, HidNodeProperties{.transport = "USB", .usb = UsbAncestry{.interfaceNumber = 0}}));
    auto transport = std::move(USBTransport::make(backend, node, 90).value());
    ASSERT_TRUE(transport->send(counting(90, 1)).has_value());
    // The device sees one transfer of exactly 90 bytes, with no report id in front.
    EXPECT_EQ(device->sent(), std::vector<Bytes>{counting(90, 1)});
    Bytes expected = counting(90, 1);
    expected[0] = 2;
    EXPECT_EQ(transport->receive(), expected);
    // EPIPE is the Linux code for a stalled transfer. The echo device accepts a numbered report,
    // but this one refuses it.
    EXPECT_EQ(transport->setFeature(Bytes{0x05, 0x01}).error(), HIDError::io(EPIPE).any());
}
