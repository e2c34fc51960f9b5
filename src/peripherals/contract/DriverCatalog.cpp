/*
 * Supplies the catalogue that belongs to no brand and joins the protocol entries of several
 * catalogues into one list. The standard catalogue claims interfaces through a single usage
 * profile; its protocol entries are descriptive data and claim nothing by themselves.
 * protocolsOf() reads just the catalogues it is given, so the standard entries appear in its
 * result only when that catalogue is passed in too.
 */
#include "peripherals/contract/DriverCatalog.h"

namespace cobaltine {

// Gathers copies of the entries in catalogue order and merges once at the end, because entries
// that belong together can come from different catalogues.
std::vector<ProtocolEntry> DriverCatalog::protocolsOf(const std::vector<DriverCatalog>& catalogs) {
    std::vector<ProtocolEntry> all;
    for (const DriverCatalog& catalog : catalogs)
        all.insert(all.end(), catalog.protocols.begin(), catalog.protocols.end());
    return ProtocolEntry::merged(all);
}

const DriverCatalog& DriverCatalog::standard() {
    using Kind = PeripheralKind;
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference; the language makes concurrent first calls wait for one construction. The
    // designated initializers must follow the order in which the struct declares its fields, or
    // the code does not compile.
    static const DriverCatalog catalog{
        .brand = "",
        .profiles = {},
        .controls = {},
        .features = {},
        .usages = {UsageProfile::lampArray()},
        .classic = {},
        .bluetooth = std::nullopt,
        .system = std::nullopt,
        .protocols =
            {
                ProtocolEntry("HID LampArray", "USB-IF", "HID 59:01",
                              {Kind::keyboard, Kind::mouse, Kind::headset},
                              {Connection::wired, Connection::wireless}, {}),
                ProtocolEntry("VIA", "the-via", "HID FF60:61", {Kind::keyboard},
                              {Connection::wired, Connection::wireless}, {}),
                ProtocolEntry(
                    "Battery Service (GATT)", "Bluetooth SIG", "GATT 180F",
                    {Kind::mouse, Kind::keyboard}, {Connection::bluetooth},
                    {
                        TestedDevice("NIGHTSWORD v2 SD", {0x0A82, 0x2B1C}, Kind::mouse,
                                     Connection::bluetooth,
                                     Provenance::hardware("the battery level the maker "
                                                          "documents for its GATT battery "
                                                          "service, read over Bluetooth")),
                        TestedDevice("B1 Pro", {0x3434, 0x071B}, Kind::keyboard,
                                     Connection::bluetooth,
                                     Provenance::hardware("battery reading taken with "
                                                          "an installed application")),
                        TestedDevice("Naga V3 Pro", {0x068E, 0x00E9}, Kind::mouse,
                                     Connection::bluetooth,
                                     Provenance::hardware("battery reading taken with "
                                                          "an installed application")),
                        TestedDevice("Naga Pro", {0x1532, 0x0092}, Kind::mouse,
                                     Connection::bluetooth,
                                     Provenance::hardware("battery reading taken with "
                                                          "an installed application")),
                    }),
            },
    };
    return catalog;
}

}  // namespace cobaltine
