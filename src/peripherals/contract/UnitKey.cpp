/*
 * Reduces a vendor id, a product id and a raw serial to the key of one physical unit. The
 * constructor passes the serial through cleanedSerial, which walks it by code point and yields
 * ASCII letters and digits or nothing. The text, the comparison and the hash then depend on
 * whether a serial is left: with one, the text leaves the product id out; without one, the product
 * id takes its place and isSameUnit is false.
 */
#include "peripherals/contract/UnitKey.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace cobaltine {
namespace {

// Decodes the UTF-8 sequence at text[i], advancing i; invalid bytes count as one code point
// each, which is never a combining mark.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Payload bits of the k-th byte after the lead, or -1 when the text ends or the byte is not of
    // the form 10xxxxxx.
    const auto cont = [&](std::size_t k) -> int {
        if (i + k >= text.size()) return -1;
        const auto b = static_cast<unsigned char>(text[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    int length = 1;
    char32_t cp = b0;
    if (b0 >= 0xC0 && b0 < 0xE0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 < 0xF8) {
        length = 4;
        cp = b0 & 0x07;
    } else if (b0 >= 0x80) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const int c = cont(static_cast<std::size_t>(k));
        if (c < 0) {
            // Skips the lead byte only, so the bytes after a broken sequence are read again: in C3
            // 41 the letter A is still seen.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | static_cast<char32_t>(c);
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

// Code points that join the character before them into one user-perceived character
// (combining marks, joiners, variation selectors, emoji modifiers, tags). An ASCII letter followed
// by one of these is not a plain ASCII character any more.
bool extendsPrevious(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200C ||
           cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F) ||
           (cp >= 0xE0100 && cp <= 0xE01EF);
}

bool isAsciiAlphanumeric(char32_t cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
}

}  // namespace

std::optional<std::string> UnitKey::cleanedSerial(std::string_view serial) {
    std::string kept;
    std::size_t i = 0;
    while (i < serial.size()) {
        const char32_t cp = nextCodePoint(serial, i);
        if (!isAsciiAlphanumeric(cp)) continue;
        // Peeks with a copy of the index, so the next code point is judged but not consumed. An
        // "e" followed by U+0301 is dropped here, and the mark itself fails the alphanumeric test
        // on the next turn.
        std::size_t peek = i;
        if (peek < serial.size() && extendsPrevious(nextCodePoint(serial, peek))) continue;
        kept.push_back(static_cast<char>(cp));
    }
    if (kept.empty() || std::all_of(kept.begin(), kept.end(), [](char c) { return c == '0'; }))
        return std::nullopt;
    // Tested after cleaning, so punctuation cannot hide a filler prefix: "RTK-Bee1" has become
    // "RTKBee1".
    for (std::string_view prefix : fillerPrefixes)
        if (kept.starts_with(prefix)) return std::nullopt;
    return kept;
}

UnitKey::UnitKey(int vendor, int product, std::optional<std::string_view> serial)
    : vendor(vendor), product(product), serial(cleanedSerial(serial.value_or(""))) {}

std::string UnitKey::text() const {
    if (serial) return fmt::format("{:x}-{}", vendor, *serial);
    return fmt::format("{:x}-{:x}-shared", vendor, product);
}

// Looser than ==, which also compares the products, and stricter for keys without a serial, which
// match no unit, not even themselves.
bool UnitKey::isSameUnit(const UnitKey& other) const {
    return serial && other.serial && vendor == other.vendor && *serial == *other.serial;
}

}  // namespace cobaltine

// Covers the same three fields as ==, so equal keys hash alike. Keys that are only isSameUnit may
// hash differently.
std::size_t std::hash<cobaltine::UnitKey>::operator()(
    const cobaltine::UnitKey& key) const noexcept {
    std::size_t h = std::hash<int>{}(key.vendor);
    h = h * 1000003u ^ std::hash<int>{}(key.product);
    h = h * 1000003u ^ (key.serial ? 1u : 0u);
    if (key.serial) h = h * 1000003u ^ std::hash<std::string>{}(*key.serial);
    return h;
}
