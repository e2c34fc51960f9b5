/*
 * Puts a central's failure into words, with a fixed text for none.
 */
#include "device_hid/BluetoothCentral.h"

namespace cobaltine {

std::string BluetoothCentral::Failure::text(const std::optional<Failure>& failure) {
    if (!failure) return "sin error";
    return failure->domain + " " + std::to_string(failure->code);
}

}  // namespace cobaltine
