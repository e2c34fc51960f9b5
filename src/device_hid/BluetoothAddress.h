#pragma once
// BluetoothAddress: a device's 48-bit Bluetooth address from its text "aa:bb:cc:dd:ee:ff"
// (either case). The address is the unit's place on Bluetooth, LE and classic alike: the node
// tree gives it as the location of the unit's HID nodes and both Bluetooth sources as their
// candidate's, so that whatever looks for a unit's nodes finds them by its candidate.
#include <cstdint>
#include <optional>
#include <string_view>

namespace cobaltine::BluetoothAddress {

// The address as a number; none for any other text (it comes from outside).
[[nodiscard]] std::optional<std::int64_t> number(std::string_view text);

}  // namespace cobaltine::BluetoothAddress
