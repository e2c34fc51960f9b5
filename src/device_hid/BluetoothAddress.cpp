/*
 * Parses a Bluetooth address text into one number, the first pair in the highest byte:
 * "00:00:00:00:01:02" gives 258.
 */
#include "device_hid/BluetoothAddress.h"

#include <charconv>
#include <cstddef>

namespace cobaltine::BluetoothAddress {

std::optional<std::int64_t> number(std::string_view text) {
    if (text.size() != 17) return std::nullopt;
    std::int64_t address = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        if (i > 0 && text[3 * i - 1] != ':') return std::nullopt;
        const std::string_view pair = text.substr(3 * i, 2);
        std::uint8_t byte = 0;
        const auto [end, error] = std::from_chars(pair.data(), pair.data() + 2, byte, 16);
        // Parsing "1g" stops after the 1 without an error; only the end pointer shows it.
        if (error != std::errc() || end != pair.data() + 2) return std::nullopt;
        address = (address << 8) | byte;
    }
    return address;
}

}  // namespace cobaltine::BluetoothAddress
