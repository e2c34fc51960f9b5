/*
 * Checks a VIA keyboard's raw-HID exchange and an Apple mouse's battery, each on an emulator that
 * the kernel has turned into a device. The keyboard is driven through its hidraw node with a
 * ReportChannel, while the battery is read through the backend, from what the kernel publishes
 * about the node. Both hold the emulator by shared pointer, wait for the node to arrive, and let
 * the host's scope end before they wait for its removal.
 */
#include "tests/kernel/guest/ViaChecks.h"

#include <filesystem>

#include "device_hid/HIDProperties.h"
#include "device_hid/ReportChannel.h"
#include "emulators/apple/AppleEmulator.h"
#include "emulators/via/ViaHidDescription.h"
#include "tests/kernel/guest/HostedReportDevice.h"
#include "tests/kernel/guest/UhidHost.h"
#include "via_device/Via.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::kernelbench {

namespace {

// Whether the kernel made an input device of the hidraw node's HID device.
bool hasInputNode(const HidNode& node) {
    // The error code overloads make a missing directory mean false instead of throwing, which is
    // the case for a device without an input part.
    std::error_code error;
    const auto inputs = std::filesystem::path("/sys/class/hidraw") / node.name / "device" / "input";
    return std::filesystem::is_directory(inputs, error) &&
           !std::filesystem::is_empty(inputs, error);
}

}  // namespace

// Opens the node, identifies the keyboard and then reads its full report over the same channel.
// The hosted ids come from the emulator's model, while the expected product is written out, so a
// wrong id in the model would show.
void viaKeyboard(const Bench& bench, LinuxHidBackend& backend) {
    const auto emulator =
        std::make_shared<via::ViaEmulator>(via::ViaEmulator::Model::b1ProReceiver());
    const auto& model = emulator->model();
    {
        HostedReportDevice hosted(via::ViaHidDescription::device(emulator),
                                  {.bus = 0x03,
                                   .vendorID = static_cast<std::uint32_t>(model.vendorID),
                                   .productID = static_cast<std::uint32_t>(model.productID),
                                   .name = model.name});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "VIA keyboard emulator arrives with a hidraw node");
        if (!node) return;
        const HIDInterface interface = HIDProperties::interface(*node, false);
        // Output and input sizes are both checked, since each request and its answer are reports
        // of this length.
        bench.check(HIDUsage(interface.usagePage, interface.usage) == HIDUsage{0xFF60, 0x61} &&
                        interface.outputSize == 32 && interface.inputSize == 32,
                    "VIA keyboard emulator shows its raw-HID interface with 32-byte reports");
        auto channel = ReportChannel::open(backend, *node, via::Via::format(), ".keychron.reports");
        bench.check(channel.has_value(), "VIA keyboard emulator's node opens");
        if (!channel) return;
        const DeviceCandidate candidate = HIDProperties::candidate(*node, "keychron", 0x3434, "");
        via::ViaKeyboard keyboard(*channel, candidate, nullptr);
        const auto identity = keyboard.identify();
        bench.check(identity && identity->name == "B1 Pro" &&
                        identity->connection == Connection::wireless &&
                        identity->product == ProductID{0x3434, 0x071B} &&
                        identity->firmware == model.firmware,
                    "a ViaKeyboard identifies the B1 Pro through its receiver over hidraw reports");
        const auto lines = keyboard.report();
        bench.check(
            lines.size() == 7 + 4 * 8 && lines[6] == "via receiver -> b2 00 34 34 1b 07 01 00",
            "and reports its four layers");
        (*channel)->close();
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "VIA keyboard emulator removal");
}

// Reads the battery twice with a change in between. The emulator stays reachable through `mouse`
// while the host serves it, which lets the test change the level under a live device.
void appleBattery(const Bench& bench, LinuxHidBackend& backend) {
    // A product id no kernel driver lists, so hid-generic takes it (AppleEmulator says why).
    const auto mouse = std::make_shared<apple::AppleEmulator>();
    {
        UhidHost host(mouse, {.bus = 0x03,
                              .vendorID = apple::AppleEmulator::usbVendorID,
                              .productID = apple::AppleEmulator::productID,
                              .name = mouse->model().name});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "Apple mouse emulator arrives with a hidraw node");
        if (!node) return;
        // The kernel's hid-input layer sets up the battery as well as the input nodes, so this
        // tells a device that layer did not take from one whose battery reading is wrong.
        bench.check(hasInputNode(*node), "Apple mouse emulator has an input node");
        // 64 is the level the emulator starts with, as nothing has set it yet. The comparison also
        // requires exactly one battery.
        bench.check(backend.batteryLevels(*node) == std::vector<int>{64},
                    "the Apple mouse's battery is a power_supply read at 64 %");
        // The test sends no input report after the change, so the second read has to obtain the
        // new level from the emulator and can't repeat the 64 read before.
        mouse->setPercent(30);
        bench.check(backend.batteryLevels(*node) == std::vector<int>{30},
                    "and follows its changing percent");
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "Apple mouse emulator removal");
}

}  // namespace cobaltine::kernelbench
