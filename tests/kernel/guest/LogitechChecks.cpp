/*
 * Runs the Logitech driver against an emulator that the kernel sees as a real HID device, once as
 * a USB receiver and once as a Bluetooth LE mouse. A LogitechMouse sends its requests over a
 * report channel on the hidraw node, and the emulator's answers come back as input reports through
 * the hosting device. Each scenario closes its channel before the hosted device goes out of scope,
 * then waits for the removal of the node.
 */
#include "tests/kernel/guest/LogitechChecks.h"

#include <fmt/format.h>

#include "device_hid/HIDProperties.h"
#include "device_hid/LowEnergyReportChannel.h"
#include "device_hid/ReportChannel.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "logitech_device/LogitechMouse.h"
#include "tests/kernel/guest/HostedReportDevice.h"

namespace cobaltine::kernelbench {

namespace {

using logitech::LogitechEmulator;
using logitech::LogitechMouse;

// Checks the path through a receiver: the node's ids, the report lengths its descriptor declares,
// then identity and battery of the mouse behind it.
void receiverOnUsb(const Bench& bench, const std::shared_ptr<LinuxHidBackend>& backend) {
    {
        const auto receiver = LogitechEmulator::receiver();
        HostedReportDevice hosted(EmulatedReportDevice::make(receiver, receiver->properties()),
                                  {.bus = 0x03,
                                   .vendorID = 0x046D,
                                   .productID = 0xC54D,
                                   .name = "Logitech USB Receiver"});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node && node->properties.vendorID == 0x046D &&
                        node->properties.productID == 0xC54D,
                    "hidraw node of the Logitech receiver 046D:C54D");
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, true);
        // Picks the output reports of the collection with usage page 0xFF00 and usage 0x01, as
        // lengths by report id.
        const ReportLengths outputs = interface.outputReports({0xFF00, 0x01});
        // Asking contains first makes a missing report 0x11 a failed check instead of a lookup
        // that cannot succeed. Report 0x11 is 20 bytes, while outputSize is the largest output of
        // the interface, 64, so the two differ.
        bench.check(interface.usagePage == 0xFF00 && outputs.contains(0x11) &&
                        outputs.at(0x11) == 20 && interface.outputSize == 64,
                    fmt::format("the receiver shows its HID++ collection (page {:04X}, largest "
                                "output {})",
                                interface.usagePage, interface.outputSize));
        auto channel = ReportChannel::open(*backend, *node, logitech::HIDPP::format(), ".logitech");
        bench.check(channel.has_value(), "a report channel opens on the receiver's node");
        if (!channel) return;
        {
            // The inner scope ends the mouse before its channel is closed.
            LogitechMouse mouse(*channel, nullptr);
            const auto identity = mouse.identify();
            // The mouse sits at device number 1 behind the receiver; the Bluetooth emulator below
            // is set up with its model under 0xFF instead.
            bench.check(identity && identity->name == "PRO X Superlight 2" &&
                            identity->connection == Connection::wireless && mouse.device() == 1,
                        "the Logitech mouse behind the receiver identifies through hidraw");
            // The result has two layers, whether the read worked and whether there is a battery
            // value, and both are tested before the percentage is read.
            const auto battery = mouse.battery();
            bench.check(battery && *battery && (*battery)->percent == 80,
                        "and reads its battery");
        }
        (*channel)->close();
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "the receiver's node leaves");
}

// Checks the direct path, with no receiver between: one model under 0xFF, hosted on the Bluetooth
// bus.
void mouseOnBluetooth(const Bench& bench, const std::shared_ptr<LinuxHidBackend>& backend) {
    LogitechEmulator::Model g309;
    g309.name = {'G', '3', '0', '9'};
    g309.transports = 0x06;
    // The first id, 0xB03C, is also the product id the device is hosted with and the one the
    // identity must report.
    g309.models = {0xB03C, 0xC54D, 0};
    {
        const auto emulator = std::make_shared<LogitechEmulator>(
            LogitechEmulator::Mode::bluetooth,
            std::map<std::uint8_t, LogitechEmulator::Model>{{0xFF, g309}});
        // Bus 0x05 is the kernel's number for Bluetooth, where 0x03 in the receiver check is USB;
        // the node's transport is checked against it below.
        HostedReportDevice hosted(
            EmulatedReportDevice::make(emulator, emulator->properties()),
            {.bus = 0x05,
             .vendorID = 0x046D,
             .productID = 0xB03C,
             .name = "G309",
             .uniq = "d4:2a:11:9c:5e:07"});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node && node->properties.vendorID == 0x046D &&
                        node->properties.productID == 0xB03C &&
                        node->properties.transport == "Bluetooth Low Energy",
                    "hidraw node of the Bluetooth LE mouse 046D:B03C");
        if (!node) return;
        // The callback answers true for whatever permission it is handed, so no request for one
        // can hold up the check.
        auto channel = std::make_shared<LowEnergyReportChannel>(
            backend, *node, logitech::HIDPP::format(), 0x11,
            HIDProperties::interface(*node, false).listeningPermission(),
            [](SystemPermission) { return true; });
        LogitechMouse mouse(channel, nullptr);
        const auto identity = mouse.identify();
        bench.check(identity && identity->name == "G309" &&
                        identity->connection == Connection::bluetooth &&
                        identity->product == ProductID{0x046D, 0xB03C},
                    "the Bluetooth LE mouse identifies through hidraw with rotating ids");
        // Closed while the hosted device still exists, as hosted is destroyed at the end of this
        // scope.
        channel->close();
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "the Bluetooth LE mouse's node leaves");
}

}  // namespace

void logitechEmulator(const Bench& bench, const std::shared_ptr<LinuxHidBackend>& backend) {
    // The two run one after the other on the same bench: the receiver's removal is taken before
    // the mouse is plugged in, so the next arrival is the mouse's.
    receiverOnUsb(bench, backend);
    mouseOnBluetooth(bench, backend);
}

}  // namespace cobaltine::kernelbench
