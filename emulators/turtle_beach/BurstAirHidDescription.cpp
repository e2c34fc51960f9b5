/*
 * Builds the HID descriptors and node properties under which an emulator appears, and the device
 * objects that carry them. devices() is the entry point: it asks the emulator for its connection
 * and product ID through the two property builders, which add the matching report descriptor. The
 * connection decides both the shape of the feature report and whether an event device exists at
 * all.
 */
#include "emulators/turtle_beach/BurstAirHidDescription.h"

#include "emulators/hid/EmulatedFeatureDevice.h"
#include "emulators/turtle_beach/BurstAirEventDevice.h"
#include "emulators/turtle_beach/TurtleBeachUsb.h"

namespace cobaltine::turtlebeach::BurstAirHidDescription {

namespace {

constexpr const char* burstAirName = "Burst II Air";
constexpr const char* burstAirMaker = "Turtle Beach";
constexpr int burstAirVendor = 0x10F5;

}  // namespace

Bytes featureDescriptor(bool isLowEnergy) {
    // Usage Page (0xFF00), Usage (1), Collection (Application), Report ID, Logical 0...255,
    // Report Size 8, Report Count (the report's data bytes), Usage (1), Feature (Data, Var, Abs),
    // End Collection.
    const std::uint8_t id = isLowEnergy ? 0x05 : 0x03;
    // The count leaves out the report ID byte sent in front of the data: 63 + 1 makes the 64-byte
    // report, 20 + 1 the 21-byte one.
    const std::uint8_t count = isLowEnergy ? 20 : 63;
    // The logical maximum takes the two-byte item (0x26, 0xFF, 0x00) because HID reads a one-byte
    // 0xFF as signed, that is as -1.
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1,  0x01, 0x85, id,   0x15, 0x00, 0x26,
            0xFF, 0x00, 0x75, 0x08, 0x95, count, 0x09, 0x01, 0xB1, 0x02, 0xC0};
}

Bytes eventDescriptor() {
    // Usage Page (0xFF02), Usage (1), Collection (Application), no Report ID, 8 bytes of input.
    return {0x06, 0x02, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
            0x00, 0x75, 0x08, 0x95, 0x08, 0x09, 0x01, 0x81, 0x02, 0xC0};
}

HidNodeProperties featureProperties(const BurstAirEmulator& emulator, std::int64_t location) {
    const bool isLowEnergy = emulator.connection() == BurstAirEmulator::Connection::lowEnergy;
    HidNodeProperties shown{.vendorID = burstAirVendor,
                            .productID = emulator.productID(),
                            .transport = isLowEnergy ? "Bluetooth Low Energy" : "USB",
                            .location = location,
                            .product = burstAirName,
                            .manufacturer = burstAirMaker,
                            .reportDescriptor = featureDescriptor(isLowEnergy)};
    if (!isLowEnergy) shown.usb = turtleBeachUsb(0);
    return shown;
}

// The transport is fixed to USB because devices() asks for these properties only when the
// connection is not low energy.
HidNodeProperties eventProperties(const BurstAirEmulator& emulator, std::int64_t location) {
    return {.vendorID = burstAirVendor,
            .productID = emulator.productID(),
            .transport = "USB",
            .location = location,
            .product = burstAirName,
            .manufacturer = burstAirMaker,
            .reportDescriptor = eventDescriptor(),
            .usb = turtleBeachUsb(1)};
}

std::vector<std::shared_ptr<EmulatedHidDevice>> devices(std::shared_ptr<BurstAirEmulator> emulator,
                                                        std::int64_t location) {
    // The emulator pointer is copied here, not moved, since the lines below still use it and both
    // devices share the one emulator.
    std::vector<std::shared_ptr<EmulatedHidDevice>> list{
        std::make_shared<EmulatedFeatureDevice>(emulator, featureProperties(*emulator, location))};
    if (emulator->connection() != BurstAirEmulator::Connection::lowEnergy)
        list.push_back(BurstAirEventDevice::make(emulator, eventProperties(*emulator, location)));
    return list;
}

}  // namespace cobaltine::turtlebeach::BurstAirHidDescription
