#include "peripherals/device/EditableName.h"

#include <cstddef>
#include <optional>

namespace cobaltine {
namespace {

// The code point at text[i] when it starts a well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF), advancing i; none otherwise.
std::optional<char32_t> decode(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    std::size_t length;
    char32_t cp;
    char32_t smallest;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F, smallest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F, smallest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += length;
    return cp;
}

// Unicode general category Cc.
bool isControl(char32_t cp) {
    return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

bool EditableName::accepts(std::string_view name) const {
    if (maximumBytes < 1 || name.empty()) return false;
    if (name.size() > static_cast<std::size_t>(maximumBytes)) return false;
    // The name goes to the device as bytes: text that is not UTF-8 would be stored as garbage.
    for (std::size_t i = 0; i < name.size();) {
        const auto cp = decode(name, i);
        if (!cp || isControl(*cp)) return false;
    }
    return true;
}

}  // namespace cobaltine
