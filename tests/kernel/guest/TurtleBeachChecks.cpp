#include "tests/kernel/guest/TurtleBeachChecks.h"

#include "device_hid/HIDFeatureTransport.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/ReportChannel.h"
#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "emulators/turtle_beach/KoneAirHidDescription.h"
#include "tests/kernel/guest/HostedReportDevice.h"
#include "tests/kernel/guest/UhidHost.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/Kone.h"

namespace cobaltine::kernelbench {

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
        bench.check(
            HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0xFF00, 0x01} &&
                interface.featureReports(HIDUsage{0xFF00, 0x01}) == ReportLengths{{0x03, 64}},
            "Burst II Air emulator shows 0xFF00:1 with feature report 0x03 of 64 bytes");
        auto transport = std::make_shared<HIDFeatureTransport>(
            backend, *node, 64, interface, [](SystemPermission) { return true; });
        auto exchange = std::make_shared<FeatureExchange>(std::move(transport),
                                                          turtlebeach::BurstAir::format());
        turtlebeach::BurstAirMouse mouse(exchange, 0x5002, node->properties.product, nullptr);
        const auto identity = mouse.identify();
        bench.check(identity && identity->firmware == "1.12" && identity->isRecognized,
                    "a Burst II Air identifies the emulator through the hidraw feature ioctls");
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "Burst II Air emulator removal");
}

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
        bench.check(HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0xFF13, 0x01} &&
                        interface.outputSize == 64 && interface.inputSize == 64,
                    "Kone Pro Air emulator shows 0xFF13:1 with 64-byte reports");
        auto channel = ReportChannel::open(backend, *node, turtlebeach::Kone::format(),
                                           ".turtlebeach.reports");
        bench.check(channel.has_value(), "Kone Pro Air emulator's node opens");
        if (!channel) return;
        turtlebeach::TurtleBeachMouse mouse(*channel, node->properties.product,
                                            node->properties.serialNumber, nullptr);
        const auto identity = mouse.identify();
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
