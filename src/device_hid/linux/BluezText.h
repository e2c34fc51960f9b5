#pragma once
// BluezText: the texts BlueZ gives that this program parses, checked strictly, since they come
// from outside: the 128-bit UUIDs of Device1.UUIDs and the GATT objects, and the Modalias that
// BlueZ's device-information plugin fills from a device's PnP ID.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::BluezText {

// A UUID "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hexadecimal digits of either case) in its
// upper-case UUID text ("180F" for a value of the Bluetooth Base UUID); nothing for anything else.
[[nodiscard]] std::optional<std::string> uuid(std::string_view text);

// The PnP ID that a Modalias "usb:vVVVVpPPPPdDDDD" or "bluetooth:vVVVVpPPPPdDDDD" stands for:
// the vendor id source (2 for usb, 1 for bluetooth), then vendor, product and version, each
// little-endian (7 bytes); nothing for any other text.
[[nodiscard]] std::optional<Bytes> pnp(std::string_view modalias);

// A GATT characteristic's properties byte from its Flags: broadcast 01, read 02,
// write-without-response 04, write 08, notify 10, indicate 20, authenticated-signed-writes 40,
// extended-properties 80. Other flags (BlueZ's security and reliable-write ones) add nothing.
[[nodiscard]] std::uint8_t properties(const std::vector<std::string>& flags);

}  // namespace cobaltine::BluezText
