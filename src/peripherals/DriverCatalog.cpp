/*
 * Gathers the protocol entries of several catalogues into one list, in catalogue order, and lets
 * ProtocolEntry::merged combine them.
 */
#include "peripherals/DriverCatalog.h"

namespace cobaltine {

std::vector<ProtocolEntry> DriverCatalog::protocolsOf(const std::vector<DriverCatalog>& catalogs) {
    std::vector<ProtocolEntry> all;
    for (const DriverCatalog& catalog : catalogs)
        all.insert(all.end(), catalog.protocols.begin(), catalog.protocols.end());
    return ProtocolEntry::merged(all);
}

}  // namespace cobaltine
