/*
 * Converts between UTF-8 text and Unicode scalars. decode reads the length from the lead byte,
 * gathers the continuation bytes and checks the result before keeping it; append does the reverse
 * for one scalar.
 */
#include "device_hid/Utf8.h"

#include <cstddef>
#include <cstdint>

namespace cobaltine::utf8 {

std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> scalars;
    scalars.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        std::size_t length = 0;
        char32_t scalar = 0;
        char32_t least = 0;  // the smallest scalar of that length: below it the form is overlong
        if (lead < 0x80) {
            length = 1;
            scalar = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            scalar = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            scalar = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            scalar = lead & 0x07;
            least = 0x10000;
        }
        // A byte that matches no lead pattern leaves length 0 and fails here. The size test comes
        // before the loop, so text[at + k] stays inside the text.
        bool isWellFormed = length != 0 && at + length <= text.size();
        for (std::size_t k = 1; isWellFormed && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[at + k]);
            if ((next & 0xC0) != 0x80) isWellFormed = false;
            // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // C0 80 has the right shape but yields 0, below the least 0x80 for two bytes, and is
        // refused.
        if (isWellFormed &&
            (scalar < least || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)))
            isWellFormed = false;
        if (!isWellFormed) {
            // Only one byte is skipped, so in E2 28 the 28 is still decoded, as an opening
            // parenthesis.
            ++at;
            continue;
        }
        scalars.push_back(scalar);
        at += length;
    }
    return scalars;
}

// The thresholds pick the shortest form, which decode requires: 0x20AC is below 0x10000 and gives
// E2 82 AC.
void append(std::string& text, char32_t scalar) {
    const auto byte = [&](char32_t value) { text.push_back(static_cast<char>(value)); };
    if (scalar < 0x80) {
        byte(scalar);
    } else if (scalar < 0x800) {
        byte(0xC0 | (scalar >> 6));
        byte(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        byte(0xE0 | (scalar >> 12));
        byte(0x80 | ((scalar >> 6) & 0x3F));
        byte(0x80 | (scalar & 0x3F));
    } else {
        byte(0xF0 | (scalar >> 18));
        byte(0x80 | ((scalar >> 12) & 0x3F));
        byte(0x80 | ((scalar >> 6) & 0x3F));
        byte(0x80 | (scalar & 0x3F));
    }
}

}  // namespace cobaltine::utf8
