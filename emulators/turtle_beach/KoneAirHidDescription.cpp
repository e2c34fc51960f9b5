#include "emulators/turtle_beach/KoneAirHidDescription.h"

namespace cobaltine::turtlebeach::KoneAirHidDescription {

Bytes descriptor(bool isReceiver) {
    const std::uint8_t page = isReceiver ? 0x00 : 0x13;
    return {
        0x06, page, 0xFF,  // Usage Page (0xFF13 cable, 0xFF00 receiver)
        0x09, 0x01,        // Usage (1)
        0xA1, 0x01,        // Collection (Application)
        0x09, 0x02,        //   Usage (2)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x40,        //   Report Count (64)
        0x81, 0x02,        //   Input (Data, Variable, Absolute)
        0x09, 0x03,        //   Usage (3)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x40,        //   Report Count (64)
        0x91, 0x02,        //   Output (Data, Variable, Absolute)
        0xC0,              // End Collection
    };
}

HidNodeProperties properties(const KoneAirEmulator::Model& model, std::int64_t location) {
    return {.vendorID = KoneAirEmulator::vendorID,
            .productID = model.productID,
            .transport = "USB",
            .location = location,
            .product = model.isWireless ? "ROCCAT Kone Pro Air Dongle" : "ROCCAT Kone Pro Air",
            .manufacturer = "ROCCAT",
            .serialNumber = model.serialNumber,
            .reportDescriptor = descriptor(model.isWireless),
            .usb = UsbAncestry{.interfaceNumber = 2}};
}

std::shared_ptr<EmulatedReportDevice> device(std::shared_ptr<KoneAirEmulator> emulator,
                                             std::int64_t location) {
    HidNodeProperties shown = properties(emulator->model(), location);
    return EmulatedReportDevice::make(std::move(emulator), std::move(shown));
}

}  // namespace cobaltine::turtlebeach::KoneAirHidDescription
