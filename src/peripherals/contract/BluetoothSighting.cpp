/*
 * Sorts a device into three states, testing for missing properties first so that an incomplete one
 * is not called foreign.
 */
#include "peripherals/contract/BluetoothSighting.h"

namespace cobaltine {

BluetoothSighting classify(std::string_view name, int vendorID, bool hasUsages, bool hasKind,
                           bool isAdmitted) {
    if (name.empty() || vendorID <= 0 || !hasUsages) return BluetoothSighting::incomplete;
    if (hasKind && isAdmitted) return BluetoothSighting::admitted;
    return BluetoothSighting::foreign;
}

}  // namespace cobaltine
