/*
 * Turns texts reported by BlueZ into the forms the program uses: a normalised UUID, a 7-byte PnP
 * ID and a properties byte. The first two accept a text only if all of it fits the pattern and
 * return nothing otherwise, while unknown property flags are skipped. The PnP parser reads its
 * fields in order through one cursor, which moves on only after a field succeeds.
 */
#include "device_hid/linux/BluezText.h"

#include <cstdint>
#include <utility>

#include "peripherals/contract/BluetoothUUID.h"

namespace cobaltine::BluezText {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Meaningful only for a character that isHexDigit() accepted.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Four hexadecimal digits after the letter `tag` at `at`; advances past them.
std::optional<std::uint16_t> tagged(std::string_view text, std::size_t& at, char tag) {
    if (at + 5 > text.size() || text[at] != tag) return std::nullopt;
    std::uint16_t value = 0;
    for (std::size_t i = at + 1; i < at + 5; ++i) {
        if (!isHexDigit(text[i])) return std::nullopt;
        // For "v12AB" the value grows through 0x1, 0x12 and 0x12A to 0x12AB.
        value = static_cast<std::uint16_t>(value << 4 | hexValue(text[i]));
    }
    at += 5;
    return value;
}

}  // namespace

std::optional<std::string> uuid(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool isDash = i == 8 || i == 13 || i == 18 || i == 23;
        if (isDash ? text[i] != '-' : !isHexDigit(text[i])) return std::nullopt;
    }
    return BluetoothUUID::text(BluetoothUUID::upper(text));
}

std::optional<Bytes> pnp(std::string_view modalias) {
    std::uint8_t source = 0;
    std::size_t at = 0;
    if (modalias.starts_with("usb:")) {
        source = 2;
        at = 4;
    } else if (modalias.starts_with("bluetooth:")) {
        source = 1;
        at = 10;
    } else {
        return std::nullopt;
    }
    const auto vendor = tagged(modalias, at, 'v');
    const auto product = vendor ? tagged(modalias, at, 'p') : std::nullopt;
    const auto version = product ? tagged(modalias, at, 'd') : std::nullopt;
    // A failed field leaves the later ones empty, so checking version covers all three; the cursor
    // check refuses trailing text.
    if (!version || at != modalias.size()) return std::nullopt;
    const auto low = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
    const auto high = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    // "usb:v1234p5678d0100" moves the cursor from 4 to 9, 14 and 19, its full length, and gives 02
    // 34 12 78 56 00 01.
    return Bytes{source,         low(*vendor),  high(*vendor), low(*product),
                 high(*product), low(*version), high(*version)};
}

std::uint8_t properties(const std::vector<std::string>& flags) {
    static constexpr std::pair<std::string_view, std::uint8_t> bits[] = {
        {"broadcast", 0x01},
        {"read", 0x02},
        {"write-without-response", 0x04},
        {"write", 0x08},
        {"notify", 0x10},
        {"indicate", 0x20},
        {"authenticated-signed-writes", 0x40},
        {"extended-properties", 0x80},
    };
    std::uint8_t result = 0;
    // Bits are combined with OR, so order and repeats do not matter: "read" and "notify" give
    // 0x12.
    for (const std::string& flag : flags)
        for (const auto& [name, bit] : bits)
            if (flag == name) result |= bit;
    return result;
}

}  // namespace cobaltine::BluezText
