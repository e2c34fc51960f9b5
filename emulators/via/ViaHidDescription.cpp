#include "emulators/via/ViaHidDescription.h"

namespace cobaltine::via::ViaHidDescription {

Bytes descriptor() {
    return {
        0x06, 0x60, 0xFF,  // Usage Page (0xFF60)
        0x09, 0x61,        // Usage (0x61)
        0xA1, 0x01,        // Collection (Application)
        0x09, 0x62,        //   Usage (0x62)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x20,        //   Report Count (32)
        0x81, 0x02,        //   Input (Data, Variable, Absolute)
        0x09, 0x63,        //   Usage (0x63)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x95, 0x20,        //   Report Count (32)
        0x91, 0x02,        //   Output (Data, Variable, Absolute)
        0xC0,              // End Collection
    };
}

HidNodeProperties properties(const ViaEmulator::Model& model, std::int64_t location) {
    const std::size_t space = model.name.find(' ');
    return {.vendorID = model.vendorID,
            .productID = model.productID,
            .transport = "USB",
            .location = location,
            .product = model.name,
            .manufacturer = space == std::string::npos ? model.name : model.name.substr(0, space),
            .serialNumber = model.serialNumber,
            .reportDescriptor = descriptor(),
            .usb = UsbAncestry{.interfaceNumber = 1}};
}

std::shared_ptr<EmulatedReportDevice> device(std::shared_ptr<ViaEmulator> emulator,
                                             std::int64_t location) {
    HidNodeProperties shown = properties(emulator->model(), location);
    return EmulatedReportDevice::make(std::move(emulator), std::move(shown));
}

}  // namespace cobaltine::via::ViaHidDescription
