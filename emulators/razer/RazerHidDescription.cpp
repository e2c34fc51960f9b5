#include "emulators/razer/RazerHidDescription.h"

#include "razer_protocol/Report.h"

namespace cobaltine::razer::RazerHidDescription {

namespace {

// Vendor usage FF00:02, 90 data bytes of 0...255, a feature report of data variables. No Report
// ID item, so it is report 0 and its payload alone travels on the wire.
static_assert(Report::length == 0x5A);
const Bytes controlReport{0x06, 0x00, 0xFF, 0x09, 0x02, 0x15, 0x00, 0x26,
                          0xFF, 0x00, 0x75, 0x08, 0x95, 0x5A, 0xB1, 0x02};

// Five buttons, three bits of padding, relative X and Y of one byte each.
const Bytes mouseInput{0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95,
                       0x05, 0x81, 0x02, 0x75, 0x03, 0x95, 0x01, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30,
                       0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06};

// The boot keyboard's input: eight modifier bits, a reserved byte, six key codes.
const Bytes keyboardInput{0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
                          0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01,
                          0x81, 0x01, 0x19, 0x00, 0x2A, 0xFF, 0x00, 0x15, 0x00, 0x26,
                          0xFF, 0x00, 0x75, 0x08, 0x95, 0x06, 0x81, 0x00};

}  // namespace

Bytes descriptor(bool isKeyboard) {
    // Usage Page (Generic Desktop), Usage (Mouse or Keyboard), Collection (Application).
    Bytes d{0x05, 0x01, 0x09, static_cast<std::uint8_t>(isKeyboard ? 0x06 : 0x02), 0xA1, 0x01};
    const Bytes& input = isKeyboard ? keyboardInput : mouseInput;
    d.insert(d.end(), input.begin(), input.end());
    d.insert(d.end(), controlReport.begin(), controlReport.end());
    d.push_back(0xC0);  // End Collection
    return d;
}

HidNodeProperties properties(const RazerEmulator::Model& model, std::int64_t location) {
    return {.vendorID = 0x1532,
            .productID = model.productID.value_or(0),
            .transport = "USB",
            .location = location,
            .product = model.name,
            .manufacturer = "Razer",
            .reportDescriptor = descriptor(model.isKeyboard),
            .usb = UsbAncestry{.interfaceNumber = 0}};
}

std::shared_ptr<EmulatedControlDevice> device(std::shared_ptr<RazerEmulator> emulator,
                                              std::int64_t location) {
    HidNodeProperties shown = properties(emulator->model(), location);
    return std::make_shared<EmulatedControlDevice>(std::move(emulator), std::move(shown));
}

}  // namespace cobaltine::razer::RazerHidDescription
