/*
 * Matches a device by its exact manufacturer name or, failing that, by a given vendor id.
 */
#include "peripherals/contract/BluetoothProfile.h"

namespace cobaltine {

bool BluetoothProfile::matches(const std::string& manufacturer, std::optional<int> vendorID) const {
    if (manufacturers.contains(manufacturer)) return true;
    return vendorID.has_value() && vendorIDs.contains(*vendorID);
}

}  // namespace cobaltine
