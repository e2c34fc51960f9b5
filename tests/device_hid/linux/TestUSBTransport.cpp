/*
 * Runs the USB transport and the hidraw connection below it against a fake kernel, with nodes read
 * from a fake sysfs tree. The fake records the requests it gets and answers with the reply or
 * error a test has set beforehand, and an error stays in force until it is set back to 0. Tests
 * therefore prepare the fake, make the call, then compare both the result and the list of
 * requests, which grows over the whole test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "device_hid/Descriptors.h"
#include "device_hid/HIDError.h"
#include "device_hid/USBTransport.h"
#include "device_hid/linux/FakeHidraw.h"
#include "device_hid/linux/FakeSysfs.h"
#include "device_hid/linux/HidrawConnection.h"
#include "device_hid/linux/LinuxHidBackend.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using RequestKind = FakeHidraw::Request::Kind;

namespace {

// Consecutive byte values make a report shifted or cut by one byte show up in a comparison. Values
// wrap after 255.
Bytes countingReport(std::size_t length, std::uint8_t first = 0) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// A USB mouse (hidraw0, interface 2) and a Bluetooth LE one (hidraw1) behind the fake kernel.
struct Machine {
    // The tree and the kernel are declared before the backend because its initialiser uses both.
    FakeSysfs sysfs;
    std::shared_ptr<FakeHidraw> kernel = std::make_shared<FakeHidraw>();
    LinuxHidBackend backend{{.sysfs = sysfs.root(), .devices = "/fake/dev"}, kernel};

    Machine() {
        // Both devices share this descriptor, so a difference in treatment comes from the
        // transport and not from the reports.
        const Bytes descriptor = collection({0xFF00, 0x01}, {feature(0, 90)});
        sysfs.hidDevice(sysfs.usbInterface(sysfs.usbDevice(1, "4", "Mouse"), 2, "03/00/00"),
                        "0003:1532:0084.0002", "HID_ID=0003:00001532:00000084\n", descriptor,
                        "hidraw0");
        sysfs.hidDevice(sysfs.uhid(), "0005:1532:008A.0003",
                        "HID_ID=0005:00001532:0000008A\nHID_UNIQ=c8:7f:54:a1:02:3b\n", descriptor,
                        "hidraw1");
    }

    // Lists the nodes anew on each call. Index 0 is the USB mouse and 1 the Bluetooth one, and
    // at() throws when a node is missing.
    HidNode node(std::size_t index) { return backend.nodes().at(index); }

    std::unique_ptr<USBTransport> transport(int length) {
        auto transport = USBTransport::make(backend, node(0), length);
        EXPECT_TRUE(transport.has_value());
        return transport ? std::move(*transport) : nullptr;
    }
};

}  // namespace

TEST(USBTransport, SendIsOneFeatureRequestOfReportZero) {
    Machine machine;
    const auto transport = machine.transport(90);
    EXPECT_EQ(transport->interfaceNumber(), 2);
    EXPECT_EQ(machine.kernel->opened, (std::vector<std::string>{"/fake/dev/hidraw0"}));

    // The length must match the 90 given to make() exactly. One byte less or more is refused
    // before the kernel sees a request.
    EXPECT_EQ(transport->send(countingReport(89)).error(), HIDError::invalidLength().any());
    EXPECT_EQ(transport->send(countingReport(91)).error(), HIDError::invalidLength().any());
    EXPECT_TRUE(machine.kernel->requests().empty());

    ASSERT_TRUE(transport->send(countingReport(90, 1)).has_value());
    // hidraw takes the report with a leading 0 byte, which it does not send.
    EXPECT_EQ(machine.kernel->requests(),
              (std::vector<FakeHidraw::Request>{{RequestKind::setFeature, countingReport(91, 0)}}));
}

TEST(USBTransport, ReceiveReturnsWhatTheDeviceSent) {
    Machine machine;
    const auto transport = machine.transport(90);
    // The kernel answers 64 bytes of the device after the leading 0 it counts.
    machine.kernel->reply = countingReport(65, 0);
    // The leading 0 is removed, so 65 bytes become the values 1 to 64. A short answer keeps its
    // own length and is not padded to 90.
    EXPECT_EQ(transport->receive(), countingReport(64, 1));
    const auto requests = machine.kernel->requests();
    ASSERT_EQ(requests.size(), 1u);
    // The request offers room for the report number 0 and 90 bytes of data, hence 91.
    EXPECT_EQ(requests[0], (FakeHidraw::Request{RequestKind::getFeature, Bytes(91, 0)}));

    // The leading byte alone means that the device sent nothing, which is an empty report and not
    // an error.
    machine.kernel->reply = {0x00};
    EXPECT_EQ(transport->receive(), Bytes{});
}

TEST(USBTransport, NumberedFeatureReportsCarryTheirID) {
    Machine machine;
    const auto transport = machine.transport(90);
    // A numbered report already starts with its ID, so it goes out unchanged, without an extra 0,
    // and is not held to the 90 bytes of send().
    ASSERT_TRUE(transport->setFeature(Bytes{0x06, 0x01, 0x02}).has_value());
    machine.kernel->reply = {0x07, 0xAA, 0xBB};
    EXPECT_EQ(transport->feature(0x07, 16), (Bytes{0x07, 0xAA, 0xBB}));
    // The length of 16 includes the ID, which the request carries in its first byte. The ID also
    // stays at the front of the answer.
    Bytes asked(16, 0);
    asked[0] = 0x07;
    EXPECT_EQ(machine.kernel->requests(),
              (std::vector<FakeHidraw::Request>{{RequestKind::setFeature, {0x06, 0x01, 0x02}},
                                                {RequestKind::getFeature, asked}}));
    // An empty report has no ID to send and a length of 0 leaves no room for one, so both fail
    // before the kernel and the count stays at 2.
    EXPECT_EQ(transport->setFeature(Bytes{}).error(), HIDError::invalidLength().any());
    EXPECT_EQ(transport->feature(0x07, 0).error(), HIDError::invalidLength().any());
    EXPECT_EQ(machine.kernel->requests().size(), 2u);
}

TEST(USBTransport, FailuresAndLimits) {
    Machine machine;
    // Off USB there is no control pipe to address.
    EXPECT_EQ(USBTransport::make(machine.backend, machine.node(1), 90).error(),
              HIDError::notFound().any());
    // The transport was refused from the node's properties, before its device was opened.
    EXPECT_TRUE(machine.kernel->opened.empty());

    machine.kernel->openError = EACCES;
    EXPECT_EQ(USBTransport::make(machine.backend, machine.node(0), 90).error(),
              HIDError::openFailed(EACCES).any());
    machine.kernel->openError = 0;

    const auto transport = machine.transport(90);
    machine.kernel->callError = ETIMEDOUT;
    EXPECT_EQ(transport->send(countingReport(90)).error(), HIDError::io(ETIMEDOUT).any());
    EXPECT_EQ(transport->receive().error(), HIDError::io(ETIMEDOUT).any());
    machine.kernel->callError = 0;
    EXPECT_TRUE(transport->send(countingReport(90)).has_value());  // a failure leaves it usable
    // The two failed calls count as well, since they did reach the kernel.
    EXPECT_EQ(machine.kernel->requests().size(), 3u);

    // The ioctl carries its size in 14 bits: a report 0 of 16383 bytes does not fit with its
    // leading byte.
    const auto longest = machine.transport(HidrawConnection::maxRequest);
    // Making the transport succeeds, and the limit shows at the call: 16383 + 1 is 16384, which
    // needs 15 bits.
    EXPECT_EQ(longest->send(Bytes(HidrawConnection::maxRequest)).error(),
              HIDError::invalidLength().any());
    EXPECT_EQ(longest->receive().error(), HIDError::invalidLength().any());
    EXPECT_EQ(machine.kernel->requests().size(), 3u);
}

TEST(HidrawConnection, OpeningANodeThatPassedToAnotherDevice) {
    Machine machine;
    HidNode node = machine.node(0);
    // The tree gives this device the suffix 0002, so 1 no longer matches. The check comes before
    // opening, so that the wrong device is not even touched.
    node.properties.registryID = 1;
    EXPECT_EQ(machine.backend.open(node).error(), HIDError::openFailed(ENODEV).any());
    EXPECT_TRUE(machine.kernel->opened.empty());
}

TEST(HidrawConnection, InputReportsAndClosingWakesTheReader) {
    Machine machine;
    auto opened = machine.backend.open(machine.node(0));
    ASSERT_TRUE(opened.has_value());
    HidConnection& connection = **opened;

    const Bytes report{0x01, 0x02, 0x03};
    // Writing to the fake's own end makes the bytes arrive as an input report.
    ASSERT_EQ(::write(machine.kernel->device(), report.data(), report.size()), 3);
    EXPECT_EQ(connection.readInput(Seconds{1}).value(), std::optional(report));
    // A timeout is a success without a report, which keeps it apart from a lost or closed device.
    EXPECT_EQ(connection.readInput(Seconds{0.01}).value(), std::nullopt);

    ASSERT_TRUE(connection.writeOutput(Bytes{0x00, 0x10}).has_value());
    machine.kernel->reply = {0x03, 0x55};
    EXPECT_EQ(connection.getInput(0x03, 8), (Bytes{0x03, 0x55}));
    // The output report and the input request are counted here, the reads above are not.
    EXPECT_EQ(machine.kernel->requests().size(), 2u);

    AnyResult<std::optional<Bytes>> woken;
    std::thread reader([&] { woken = connection.readInput(Seconds{30}); });
    // Gives the reader time to enter its wait, so that close() has a blocked thread to wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto started = std::chrono::steady_clock::now();
    connection.close();
    // The join must come before woken is read, as the other thread writes it.
    reader.join();
    // Five seconds is far below the 30 of the read, so a reader that merely timed out would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(woken.error(), HIDError::io(ECANCELED).any());
    // Closing is final: later calls fail with the same error as the interrupted read.
    EXPECT_EQ(connection.getFeature(0, 4).error(), HIDError::io(ECANCELED).any());
}

TEST(HidrawConnection, AGoneDeviceEndsTheReader) {
    Machine machine;
    auto opened = machine.backend.open(machine.node(0));
    ASSERT_TRUE(opened.has_value());
    ::shutdown(machine.kernel->device(), SHUT_RDWR);
    // The loss must be reported as an error and not as a timeout, which would have the reader wait
    // again.
    EXPECT_EQ((*opened)->readInput(Seconds{5}).error(), HIDError::io(ENODEV).any());
}
