/*
 * Assembles the driver's catalogue from the profiles of the two keyboard classes, the Bluetooth
 * entry and one protocol description.
 */
#include "via_device/ViaCatalog.h"

#include "via_device/ViaGenericKeyboard.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::via {

namespace {

// The protocol covers both connections, while its one tested device is listed for the cable only.
std::vector<ProtocolEntry> viaProtocols() {
    return {ProtocolEntry(
        "VIA (Keychron Launcher)", "Keychron", "HID FF60:61", {PeripheralKind::keyboard},
        {Connection::wired, Connection::wireless},
        {TestedDevice("B1 Pro", ProductID{ViaKeyboard::vendorID, 0x071B}, PeripheralKind::keyboard,
                      Connection::wired,
                      Provenance::hardware("internal test notes: keymap, sleep and debounce "
                                           "read on the cable"))})};
}

}  // namespace

const DriverCatalog& driverCatalog() {
    // A function-local static is initialised once even when several threads call first, and
    // callers share that one object.
    static const DriverCatalog catalog{
        .brand = "Keychron",
        .profiles = {ViaKeyboard::profile(), ViaGenericKeyboard::profile()},
        .controls = {},
        .features = {},
        .usages = {},
        .classic = {},
        .bluetooth = ViaKeyboard::bluetooth(),
        .system = std::nullopt,
        .protocols = viaProtocols(),
    };
    return catalog;
}

}  // namespace cobaltine::via
