#include "emulators/turtle_beach/Kone2HidDescription.h"

#include <array>
#include <utility>

#include "emulators/hid/EmulatedFeatureDevice.h"

namespace cobaltine::turtlebeach::Kone2HidDescription {

namespace {

// Each feature report by id, with its data bytes after the id.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 6> kone2Reports{
    {{0x04, 3}, {0x05, 3}, {0x06, 68}, {0x07, 100}, {0x09, 8}, {0x11, 16}}};

}  // namespace

Bytes descriptor() {
    // Usage Page (0xFF01), Usage (1), Collection (Application), Logical 0...255, Report Size 8;
    // per report: Report ID, Report Count, Usage (1), Feature (Data, Var, Abs); End Collection.
    Bytes bytes{0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    for (const auto& [id, count] : kone2Reports)
        bytes.insert(bytes.end(), {0x85, id, 0x95, count, 0x09, 0x01, 0xB1, 0x02});
    bytes.push_back(0xC0);
    return bytes;
}

HidNodeProperties properties(std::int64_t location) {
    return {.vendorID = 0x10F5,
            .productID = Kone2Emulator::productID,
            .transport = "USB",
            .location = location,
            .product = "ROCCAT Kone II",
            .manufacturer = "Turtle Beach",
            .serialNumber = "K2A0017342",
            .reportDescriptor = descriptor(),
            .usb = UsbAncestry{.interfaceNumber = 0,
                               .deviceClass = 0,
                               .deviceSubClass = 0,
                               .deviceProtocol = 0,
                               .bcdDevice = 0x0100,
                               .interfaces = {{0, 3, 0, 0}}}};
}

std::shared_ptr<EmulatedHidDevice> device(std::shared_ptr<Kone2Emulator> emulator,
                                          std::int64_t location) {
    return std::make_shared<EmulatedFeatureDevice>(std::move(emulator), properties(location));
}

}  // namespace cobaltine::turtlebeach::Kone2HidDescription
