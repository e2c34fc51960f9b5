#pragma once
// UsbAncestry: where a HID node sits on USB: the number of its USB interface and what the USB
// device above it declares (its class triple, bcdDevice and every interface of the active
// configuration). A value the system did not give is -1, as the descriptor line prints it.
#include <cstdint>
#include <vector>

namespace cobaltine {

struct UsbAncestry {
    struct Interface {
        std::int64_t number = -1;  // bInterfaceNumber
        std::int64_t interfaceClass = -1;
        std::int64_t subClass = -1;
        std::int64_t protocol = -1;

        friend bool operator==(const Interface&, const Interface&) = default;
    };

    int interfaceNumber = 0;  // the node's own USB interface
    std::int64_t deviceClass = -1;
    std::int64_t deviceSubClass = -1;
    std::int64_t deviceProtocol = -1;
    std::int64_t bcdDevice = -1;
    std::vector<Interface> interfaces{};  // the USB device's interfaces, in the system's order

    friend bool operator==(const UsbAncestry&, const UsbAncestry&) = default;
};

}  // namespace cobaltine
