#include "emulators/apple/AppleEmulator.h"

#include <algorithm>
#include <cerrno>

#include "device_hid/HIDError.h"

namespace cobaltine::apple {

AppleEmulator::AppleEmulator() : AppleEmulator(Model{}) {}

AppleEmulator::AppleEmulator(Model model, int percent)
    : model_(std::move(model)), percent_(std::clamp(percent, 0, 100)) {}

void AppleEmulator::setPercent(int percent) {
    std::lock_guard guard(lock_);
    percent_ = std::clamp(percent, 0, 100);
}

int AppleEmulator::percent() const {
    std::lock_guard guard(lock_);
    return percent_;
}

Bytes AppleEmulator::descriptor(bool hasBattery) {
    Bytes d{
        0x05, 0x01,           // Usage Page (Generic Desktop)
        0x09, 0x02,           // Usage (Mouse)
        0xA1, 0x01,           // Collection (Application)
        0x85, mouseReportID,  // Report ID (1)
        0x09, 0x01,           //   Usage (Pointer)
        0xA1, 0x00,           //   Collection (Physical)
        0x05, 0x09,           //     Usage Page (Button)
        0x19, 0x01,           //     Usage Minimum (1)
        0x29, 0x03,           //     Usage Maximum (3)
        0x15, 0x00,           //     Logical Minimum (0)
        0x25, 0x01,           //     Logical Maximum (1)
        0x75, 0x01,           //     Report Size (1)
        0x95, 0x03,           //     Report Count (3)
        0x81, 0x02,           //     Input (Data, Variable, Absolute)
        0x75, 0x05,           //     Report Size (5)
        0x95, 0x01,           //     Report Count (1)
        0x81, 0x01,           //     Input (Constant)
        0x05, 0x01,           //     Usage Page (Generic Desktop)
        0x09, 0x30,           //     Usage (X)
        0x09, 0x31,           //     Usage (Y)
        0x15, 0x81,           //     Logical Minimum (-127)
        0x25, 0x7F,           //     Logical Maximum (127)
        0x75, 0x08,           //     Report Size (8)
        0x95, 0x02,           //     Report Count (2)
        0x81, 0x06,           //     Input (Data, Variable, Relative)
        0xC0,                 //   End Collection
    };
    if (hasBattery)
        d.insert(d.end(), {
                              0x05, 0x06,             //   Usage Page (Generic Device Controls)
                              0x09, 0x20,             //   Usage (Battery Strength)
                              0x85, batteryReportID,  //   Report ID (2)
                              0x15, 0x00,             //   Logical Minimum (0)
                              0x25, 0x64,             //   Logical Maximum (100)
                              0x75, 0x08,             //   Report Size (8)
                              0x95, 0x01,             //   Report Count (1)
                              0xB1, 0x02,             //   Feature (Data, Variable, Absolute)
                          });
    d.push_back(0xC0);  // End Collection
    return d;
}

HidNodeProperties AppleEmulator::properties() const {
    HidNodeProperties shown{.vendorID = vendorID(),
                            .productID = productID,
                            .transport = model_.isBluetooth ? "Bluetooth" : "USB",
                            .location = model_.location,
                            .product = model_.name,
                            .manufacturer = "Apple Inc.",
                            .reportDescriptor = descriptor(model_.hasBattery)};
    if (!model_.isBluetooth) shown.usb = UsbAncestry{.interfaceNumber = 0};
    return shown;
}

AnyResult<Bytes> AppleEmulator::getFeature(std::uint8_t reportID, std::size_t length) {
    if (!model_.hasBattery || reportID != batteryReportID) return HIDError::io(EPIPE).unexpected();
    Bytes report{batteryReportID, static_cast<std::uint8_t>(percent())};
    if (report.size() > length) report.resize(length);
    return report;
}

std::vector<int> AppleEmulator::batteryLevels() const {
    if (!model_.hasBattery) return {};
    return {percent()};
}

}  // namespace cobaltine::apple
