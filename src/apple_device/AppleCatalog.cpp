/*
 * Describes devices that are matched by vendor number and listed under a single protocol entry,
 * with no profiles or controls to drive them.
 */
#include "apple_device/AppleCatalog.h"

namespace cobaltine::apple {

const DriverCatalog& driverCatalog() {
    // The local static is built during the first call, and the returned reference stays valid for
    // later callers.
    static const DriverCatalog catalog{
        .brand = "Apple",
        .profiles = {},
        .controls = {},
        .features = {},
        .usages = {},
        .classic = {},
        .bluetooth = std::nullopt,
        // 0x05AC on USB, 0x004C over Bluetooth.
        .system = SystemProfile{.id = "apple", .vendorIDs = {0x05AC, 0x004C}, .brands = {"Apple"}},
        .protocols = {ProtocolEntry(
            "IOKit", "Apple", std::nullopt,
            {PeripheralKind::mouse, PeripheralKind::keyboard, PeripheralKind::trackpad},
            {Connection::wired, Connection::bluetooth}, {})},
    };
    return catalog;
}

}  // namespace cobaltine::apple
