#pragma once
// TurtleBeachUsb: where an emulated Turtle Beach interface sits on USB: interface `number` of a
// device with two HID interfaces without boot protocol.
#include "device_hid/HidNodeProperties.h"

namespace cobaltine::turtlebeach {

[[nodiscard]] inline UsbAncestry turtleBeachUsb(int number) {
    return UsbAncestry{.interfaceNumber = number,
                       .deviceClass = 0,
                       .deviceSubClass = 0,
                       .deviceProtocol = 0,
                       .bcdDevice = 0x0100,
                       .interfaces = {{0, 3, 0, 0}, {1, 3, 0, 0}}};
}

}  // namespace cobaltine::turtlebeach
