#pragma once
// HidNodeProperties: what the system tells about one HID node (one HID interface), read once when
// the node arrives: a node that is gone can no longer be read. Texts are kept as the system gave
// them; HIDProperties decides what of them is shown. Missing values are 0, empty or none.
#include <cstdint>
#include <optional>
#include <string>

#include "device_hid/UsbAncestry.h"
#include "peripherals/Bytes.h"

namespace cobaltine {

struct HidNodeProperties {
    std::uint64_t registryID = 0;  // the system's id of the HID device, unique while it is up
    int vendorID = 0;
    int productID = 0;
    std::string transport{};  // "USB", "Bluetooth", "Bluetooth Low Energy", or empty
    // One value per physical device: USB bus and ports, or the Bluetooth address; 0 when none.
    std::int64_t location = 0;
    std::string product{};
    std::string manufacturer{};
    std::string serialNumber{};
    int versionNumber = 0;
    Bytes reportDescriptor{};
    std::string firmwareRevision{};    // the Bluetooth LE firmware revision, when known
    std::optional<UsbAncestry> usb{};  // none off USB
    bool isBuiltIn = false;            // part of the machine: its USB port is not removable

    friend bool operator==(const HidNodeProperties&, const HidNodeProperties&) = default;
};

}  // namespace cobaltine
