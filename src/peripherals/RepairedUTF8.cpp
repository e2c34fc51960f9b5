/*
 * Turns arbitrary bytes into well-formed UTF-8 in one pass, copying valid sequences and putting a
 * replacement character in place of each broken one.
 */
#include "peripherals/RepairedUTF8.h"

#include <cstdint>

namespace cobaltine {

std::string repairedUTF8(ByteView bytes) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            text.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int length = 0;
        // Narrowed below for four leads: E0 and F0 exclude overlong forms, ED excludes surrogates,
        // and F4 excludes values above U+10FFFF.
        std::uint8_t low = 0x80, high = 0xBF;  // range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // A stray continuation byte, or a lead that no valid sequence has (C0, C1, F5 and above).
        if (length == 0) {
            text += replacement;
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(length) && i + taken < bytes.size()) {
            const std::uint8_t next = bytes[i + taken];
            const bool fits =
                taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!fits) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(length))
            text.append(reinterpret_cast<const char*>(bytes.data() + i), taken);
        else
            text += replacement;
        // The byte that did not fit is not skipped but read next as a lead: E2 82 41 gives one
        // replacement, then "A".
        i += taken;
    }
    return text;
}

}  // namespace cobaltine
