#include "tests/kernel/guest/TurtleBeachChecks.h"

#include "device_hid/HIDFeatureTransport.h"
#include "device_hid/HIDProperties.h"
#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "emulators/turtle_beach/Kone2HidDescription.h"
#include "tests/kernel/guest/UhidHost.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Kone2Mouse.h"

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
    kone2Emulator(bench, backend);
}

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
        auto transport = std::make_shared<HIDFeatureTransport>(
            backend, *node, 101, interface, [](SystemPermission) { return true; });
        auto exchange =
            std::make_shared<FeatureExchange>(std::move(transport), turtlebeach::Kone2::format());
        turtlebeach::Kone2Mouse mouse(exchange, 0x5008, node->properties.product, "", nullptr,
                                      [](Seconds) {});
        const auto identity = mouse.identify();
        bench.check(identity && identity->firmware == "1.23" && identity->isRecognized,
                    "a Kone II identifies the emulator from feature report 0x09");
        const auto settings = mouse.contents(turtlebeach::Kone2::Block::settings, 2);
        bench.check(settings && *settings == emulator->settings(2),
                    "a Kone II reads a settings block through a select and a numbered get");
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "Kone II emulator removal");
}

}  // namespace cobaltine::kernelbench
