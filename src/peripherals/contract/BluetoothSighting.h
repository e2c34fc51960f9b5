#pragma once
// BluetoothSighting: what a HID device seen over Bluetooth LE is to the Bluetooth LE source.
#include <string_view>

namespace cobaltine {

enum class BluetoothSighting {
    incomplete,  // not all of its properties are known yet
    foreign,     // complete, but no peripheral kind declared or no profile matched
    admitted,    // a profile claims it and its kind is known
};

// Incomplete without a name, a vendor id above 0 and HID usages; else admitted when a kind is
// declared and a profile matched; else foreign.
[[nodiscard]] BluetoothSighting classify(std::string_view name, int vendorID, bool hasUsages,
                                         bool hasKind, bool isAdmitted);

}  // namespace cobaltine
