/*
 * Describes the driver to the rest of the program: which interfaces it takes, how a device object
 * is made for them, and which devices it was tested with. The HID profile holds the matching
 * values and makeMouse, the factory that turns a transport into a LogitechMouse. driverCatalog()
 * joins that profile with the Bluetooth entry and the protocol entry.
 */
#include "logitech_device/LogitechCatalog.h"

#include "logitech_device/LogitechMouse.h"

namespace cobaltine::logitech {

namespace {

TestedDevice testedLogitech(std::string name, int productID, Connection connection,
                            std::string note) {
    return TestedDevice(std::move(name), ProductID{LogitechMouse::vendorID, productID},
                        PeripheralKind::mouse, connection, Provenance::hardware(std::move(note)));
}

// A tested device names one connection, so the G309 is listed once for each.
ProtocolEntry hidpp() {
    return ProtocolEntry(
        "HID++ 2.0", "Logitech", "HID FF00, FF43:0202",
        {PeripheralKind::mouse, PeripheralKind::keyboard},
        {Connection::wired, Connection::wireless, Connection::bluetooth},
        {
            testedLogitech("PRO X Superlight 2", 0xC54D, Connection::wireless,
                           "internal test notes: through its receiver"),
            testedLogitech("G309", 0xB03C, Connection::bluetooth,
                           "internal test notes: over Bluetooth LE"),
            testedLogitech("G309", 0xB03C, Connection::wireless,
                           "internal test notes: through its receiver"),
        });
}

// The report format and the candidate are not needed: the mouse gets only its transport and the
// store of originals.
std::shared_ptr<Peripheral> makeMouse(std::shared_ptr<ReportTransport> transport, ReportFormat,
                                      DeviceCandidate, std::shared_ptr<OriginalStore> originals) {
    return std::make_shared<LogitechMouse>(std::move(transport), std::move(originals));
}

}  // namespace

const HIDProfile& LogitechMouse::profile() {
    // The lambda fits the HID++ report format to the output length it is given.
    static const HIDProfile built(
        "logitech", vendorID, std::nullopt, 0xFF00, std::nullopt, HIDUsage{0xFF43, 0x0202}, {},
        [](int outputLength) { return HIDPP::format().fitting(outputLength); }, makeMouse);
    return built;
}

const BluetoothProfile& LogitechMouse::bluetooth() {
    static const BluetoothProfile built{
        .manufacturers = {"Logitech"},
        .vendorIDs = {vendorID},
        .models = {},
        .service = std::nullopt,
        .make = {},
    };
    return built;
}

const DriverCatalog& driverCatalog() {
    // The profile and Bluetooth entry are function-local statics too, so they are built by the
    // time this initialiser reads them.
    static const DriverCatalog catalog{
        .brand = "Logitech",
        .profiles = {LogitechMouse::profile()},
        .controls = {},
        .features = {},
        .usages = {},
        .classic = {},
        .bluetooth = LogitechMouse::bluetooth(),
        .system = std::nullopt,
        .protocols = {hidpp()},
    };
    return catalog;
}

}  // namespace cobaltine::logitech
