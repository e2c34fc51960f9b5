#pragma once
// BluetoothUUID: service and characteristic UUIDs as text. They are handled in upper-case
// hexadecimal: the 16-bit short form ("180F") for a value of the Bluetooth Base UUID whose upper
// 16 bits are zero, else its 32-bit form, else the full 8-4-4-4-12 form. Comparisons upper-case
// both sides.
#include <string>
#include <string_view>

namespace cobaltine::BluetoothUUID {

// The Bluetooth Base UUID's last 96 bits, after the 32-bit value.
inline constexpr std::string_view baseTail = "-0000-1000-8000-00805F9B34FB";

// The text in upper case (ASCII letters only).
[[nodiscard]] std::string upper(std::string_view text);
// The UUID's text form: a 128-bit text of the Base UUID shortened to 16 or 32 bits, a short
// form kept; anything else upper-cased as it is.
[[nodiscard]] std::string text(std::string_view uuid);
// Whether two UUIDs are the same, each in any of its forms.
[[nodiscard]] bool same(std::string_view left, std::string_view right);

}  // namespace cobaltine::BluetoothUUID
