#pragma once
// ClassicDeviceID: the PnP Information record of a classic Bluetooth device.
#include "peripherals/contract/ProductID.h"

namespace cobaltine {

struct ClassicDeviceID {
    // The two values of the vendor id source.
    static constexpr int bluetoothSIG = 1;
    static constexpr int usb = 2;

    int source = 0;   // the vendor id source (attribute 0x0205)
    int vendor = 0;   // attribute 0x0201
    int product = 0;  // attribute 0x0202
    int version = 0;  // attribute 0x0203

    [[nodiscard]] ProductID productID() const { return ProductID{vendor, product}; }

    friend bool operator==(const ClassicDeviceID&, const ClassicDeviceID&) = default;
};

}  // namespace cobaltine
