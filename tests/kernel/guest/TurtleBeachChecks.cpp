/*
 * Runs the device classes for several Turtle Beach mice against emulators that the kernel sees as
 * real HID devices. Each check hosts an emulator, takes the arrived node from the bench, compares
 * the interface derived from it with the expected collection and report sizes, and then talks to
 * the emulator through that node. Feature-report devices go through an HIDFeatureTransport inside
 * a FeatureExchange, while the Kone Pro Air uses a ReportChannel. The hosts live in an inner block
 * whose end unplugs them, and the removal is then read from the same stream of bench events, so
 * that it is not left for the next check to find.
 */
#include "tests/kernel/guest/TurtleBeachChecks.h"

#include "device_hid/EventChannel.h"
#include "device_hid/HIDFeatureTransport.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/ReportChannel.h"
#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "emulators/turtle_beach/Kone2HidDescription.h"
#include "emulators/turtle_beach/KoneAirHidDescription.h"
#include "emulators/turtle_beach/Swarm2HidDescription.h"
#include "tests/kernel/guest/HostedReportDevice.h"
#include "tests/kernel/guest/UhidHost.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/Swarm2Link.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/Kone.h"
#include "turtle_beach_device/protocol/Swarm2.h"

namespace cobaltine::kernelbench {

// The emulator is shared between the host, which serves the kernel's requests from it, and the
// test. The Kone II check is called from the end of this one, so a missing node here ends both.
void turtleBeachEmulator(const Bench& bench, std::shared_ptr<LinuxHidBackend> backend) {
    using turtlebeach::BurstAirEmulator;
    const auto emulator = std::make_shared<BurstAirEmulator>(BurstAirEmulator::Connection::cable);
    {
        UhidHost host(
            std::make_shared<EmulatedFeatureDevice>(
                emulator, turtlebeach::BurstAirHidDescription::featureProperties(*emulator, 0)),
            {.bus = 0x03, .vendorID = 0x10F5, .productID = 0x5002, .name = "Burst II Air"});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "Burst II Air emulator arrives");
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, true);
        // The report map is compared as a whole, so an extra feature report would fail this as
        // much as a wrong length.
        bench.check(
            HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0xFF00, 0x01} &&
                interface.featureReports(HIDUsage{0xFF00, 0x01}) == ReportLengths{{0x03, 64}},
            "Burst II Air emulator shows 0xFF00:1 with feature report 0x03 of 64 bytes");
        // The size given matches the 64 bytes of feature report 0x03. The permission callback
        // grants every request, so nothing has to be asked of a user.
        auto transport = std::make_shared<HIDFeatureTransport>(
            backend, *node, 64, interface, [](SystemPermission) { return true; });
        // The transport is moved in, so from here on the exchange is the only way to reach the
        // node.
        auto exchange = std::make_shared<FeatureExchange>(std::move(transport),
                                                          turtlebeach::BurstAir::format());
        turtlebeach::BurstAirMouse mouse(exchange, 0x5002, node->properties.product, nullptr);
        const auto identity = mouse.identify();
        bench.check(identity && identity->firmware == "1.12" && identity->isRecognized,
                    "a Burst II Air identifies the emulator through the hidraw feature ioctls");
    }
    // The block's end destroyed the host and with it the kernel's device, which is what makes this
    // event come.
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "Burst II Air emulator removal");
    kone2Emulator(bench, backend);
}

// Follows the same course as the Burst II Air check, but with six feature reports of different
// lengths, and goes on from identification to reading a stored block.
void kone2Emulator(const Bench& bench, std::shared_ptr<LinuxHidBackend> backend) {
    using turtlebeach::Kone2Emulator;
    const auto emulator = std::make_shared<Kone2Emulator>();
    {
        UhidHost host(turtlebeach::Kone2HidDescription::device(emulator, 0),
                      {.bus = 0x03, .vendorID = 0x10F5, .productID = 0x5008, .name = "Kone II"});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "Kone II emulator arrives");
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, true);
        bench.check(
            HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0xFF01, 0x01} &&
                interface.featureReports(HIDUsage{0xFF01, 0x01}) ==
                    ReportLengths{
                        {0x04, 4}, {0x05, 4}, {0x06, 69}, {0x07, 101}, {0x09, 9}, {0x11, 17}},
            "Kone II emulator shows 0xFF01:1 with its six numbered feature reports");
        // 101 is the length of the longest of the six reports, 0x07, so one transport size covers
        // them all.
        auto transport = std::make_shared<HIDFeatureTransport>(
            backend, *node, 101, interface, [](SystemPermission) { return true; });
        auto exchange =
            std::make_shared<FeatureExchange>(std::move(transport), turtlebeach::Kone2::format());
        // The last argument is a callback that takes a duration and returns at once, so any wait
        // the class makes through it costs the test no time.
        turtlebeach::Kone2Mouse mouse(exchange, 0x5008, node->properties.product, "", nullptr,
                                      [](Seconds) {});
        const auto identity = mouse.identify();
        bench.check(identity && identity->firmware == "1.23" && identity->isRecognized,
                    "a Kone II identifies the emulator from feature report 0x09");
        const auto settings = mouse.contents(turtlebeach::Kone2::Block::settings, 2);
        // The expected bytes come from the emulator itself, so the check holds whatever block 2
        // contains, as long as the read brings it over unchanged.
        bench.check(settings && *settings == emulator->settings(2),
                    "a Kone II reads a settings block through a select and a numbered get");
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "Kone II emulator removal");
}

// Hosts two HID devices backed by one emulator: devices[0] answers feature requests and devices[1]
// sends input reports. Both have to stay hosted until the link has been released.
void swarm2Emulator(const Bench& bench, std::shared_ptr<LinuxHidBackend> backend) {
    using turtlebeach::Swarm2Emulator;
    const auto emulator = Swarm2Emulator::make(Swarm2Emulator::Connection::receiver);
    const auto devices = turtlebeach::Swarm2HidDescription::devices(emulator, 0);
    // Both hosts use this one identity, so name and ids can't tell their nodes apart. The order of
    // arrival does.
    const UhidHost::Identity identity{
        .bus = 0x03, .vendorID = 0x10F5, .productID = 0x5029, .name = "Burst II Pro"};
    {
        UhidHost features(devices[0], identity);
        // The first arrival is awaited before the second host is made. If both were created first,
        // either node could come first and the two might be swapped.
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "Burst II Pro receiver arrives");
        UhidHost events(devices[1], identity);
        const auto eventNode = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(eventNode.has_value(), "Burst II Pro event interface arrives");
        if (!node || !eventNode) return;
        const HIDInterface interface = HIDProperties::interface(*node, true);
        bench.check(interface.featureReports(HIDUsage{0xFF01, 0x01}) == ReportLengths{{0x10, 64}},
                    "Burst II Pro receiver shows 0xFF01:1 with feature report 0x10 of 64 bytes");
        // Opened before the acknowledgement is sent, and with queued delivery, because the report
        // goes out before receive() is called and has to be kept until then.
        auto channel = EventChannel::open(*backend, *eventNode, turtlebeach::Swarm2::events(),
                                          EventDelivery::queued);
        bench.check(channel.has_value(), "an event channel opens on the event node");
        auto transport = std::make_shared<HIDFeatureTransport>(
            backend, *node, 64, interface, [](SystemPermission) { return true; });
        auto exchange =
            std::make_shared<FeatureExchange>(std::move(transport), turtlebeach::Swarm2::format());
        const auto link = turtlebeach::Swarm2Link::make(turtlebeach::Swarm2Link::Path::receiver(),
                                                        exchange, nullptr);
        const auto status = link->read(turtlebeach::Swarm2::Selector::status, 0);
        // The length is tested first, which keeps the index 9 inside the answer.
        bench.check(status && status->size() == 12 && (*status)[9] == 85,
                    "a Swarm II link reads the status through the hidraw feature ioctls");
        // The same bytes are sent and expected back, leading 0x10 included, so the channel must
        // pass the report on without cutting its first byte.
        const Bytes ack{0x10, 0x00, 0x06, 0x0F, 0x00, 0x00, 0x00, 0x00};
        bench.check(events.input(ack), "the event interface sends an acknowledgement");
        // Waits up to five seconds, since the report travels through the kernel and does not
        // arrive within the call that sent it. Without a channel the check fails instead of
        // dereferencing nothing.
        bench.check(channel && (*channel)->receive(Seconds{5}) == ack,
                    "the event channel receives the acknowledgement");
        // The channel is closed and the link released while both hosts still exist, so the release
        // can still be answered by the emulator.
        if (channel) (*channel)->close();
        bench.check(link->release().has_value(), "the receiver session closes");
    }
    // Locals are destroyed in reverse order, so the event host goes before the feature host. The
    // two checks only count removals; neither looks at which node left.
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "Burst II Pro event interface removal");
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "Burst II Pro receiver removal");
}

// The one check here that uses plain input and output reports: requests leave as output reports
// and the hosted emulator answers with input reports, so it needs a HostedReportDevice and a
// ReportChannel in place of the feature transport.
void koneProAir(const Bench& bench, LinuxHidBackend& backend) {
    using turtlebeach::KoneAirEmulator;
    const auto emulator = std::make_shared<KoneAirEmulator>();
    {
        HostedReportDevice hosted(
            turtlebeach::KoneAirHidDescription::device(emulator),
            {.bus = 0x03, .vendorID = 0x1E7D, .productID = 0x2C92, .name = "ROCCAT Kone Pro Air"});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "Kone Pro Air emulator arrives with a hidraw node");
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, false);
        // Both directions are checked, because the exchange needs an output report for the request
        // and an input report for the answer.
        bench.check(HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0xFF13, 0x01} &&
                        interface.outputSize == 64 && interface.inputSize == 64,
                    "Kone Pro Air emulator shows 0xFF13:1 with 64-byte reports");
        auto channel = ReportChannel::open(backend, *node, turtlebeach::Kone::format(),
                                           ".turtlebeach.reports");
        bench.check(channel.has_value(), "Kone Pro Air emulator's node opens");
        // The mouse below takes the channel itself, so there is nothing to go on with when the
        // node did not open.
        if (!channel) return;
        turtlebeach::TurtleBeachMouse mouse(*channel, node->properties.product,
                                            node->properties.serialNumber, nullptr);
        const auto identity = mouse.identify();
        // The expected name lacks the ROCCAT prefix that the hosted device's name has, so handing
        // the kernel's name through unchanged would not pass.
        bench.check(identity && identity->name == "Kone Pro Air" && identity->isRecognized &&
                        identity->product == ProductID{0x1E7D, 0x2C92} &&
                        identity->connection == Connection::wired,
                    "a TurtleBeachMouse identifies the Kone Pro Air over hidraw reports");
        (*channel)->close();
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "Kone Pro Air emulator removal");
}

}  // namespace cobaltine::kernelbench
