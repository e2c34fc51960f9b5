/*
 * Registers the headset driver for Bluetooth classic through BoseHeadphones::profile(), and
 * describes its protocol and the device it was tested on.
 */
#include "bose_device/BoseCatalog.h"

#include "bose_device/BoseHeadphones.h"

namespace cobaltine::bose {

const DriverCatalog& driverCatalog() {
    // The classic entry is what leads to a driver object, because the profile holds the factory;
    // the protocol entry only describes support. The catalogue copies the profile into its list
    // while it is being built, on the first call.
    static const DriverCatalog catalog{
        .brand = "Bose",
        .profiles = {},
        .controls = {},
        .features = {},
        .usages = {},
        .classic = {BoseHeadphones::profile()},
        .bluetooth = std::nullopt,
        .system = std::nullopt,
        .protocols = {ProtocolEntry(
            "BMAP", "Bose", "RFCOMM, SDP 1101 (SPP)", {PeripheralKind::headset},
            {Connection::bluetooth},
            {TestedDevice("QuietComfort 35 II", ProductID{BoseHeadphones::vendorID, 0x4020},
                          PeripheralKind::headset, Connection::bluetooth,
                          Provenance::hardware("identified, battery, settings and paired hosts "
                                               "read with this driver over BMAP"))})},
    };
    return catalog;
}

}  // namespace cobaltine::bose
