/*
 * Passes UTF-8 text through ICU. Upper-casing goes by way of an ICU string and back, while the
 * other conversions handle one scalar at a time. What has no valid form is skipped, and the rest
 * is still converted.
 */
#include "app/inputs/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace cobaltine::UnicodeText {

std::string upperCased(std::string_view text) {
    std::string result;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(result);
    return result;
}

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> result;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = std::int32_t(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 scalar = 0;
        // `U8_NEXT` itself moves `i` past what it read, so the loop has no step. A malformed
        // sequence gives a negative scalar: the bytes 41 FF 42 yield only A and B.
        U8_NEXT(bytes, i, length, scalar);
        if (scalar >= 0) result.push_back(char32_t(scalar));
    }
    return result;
}

std::string utf8(const std::vector<char32_t>& scalars) {
    std::string result;
    for (char32_t scalar : scalars) {
        std::uint8_t buffer[4];
        std::int32_t length = 0;
        UBool failed = false;
        // A surrogate or a value above 10FFFF sets `failed`.
        U8_APPEND(buffer, length, 4, UChar32(scalar), failed);
        if (!failed) result.append(reinterpret_cast<const char*>(buffer), std::size_t(length));
    }
    return result;
}

bool isAlphabetic(char32_t scalar) {
    return u_hasBinaryProperty(UChar32(scalar), UCHAR_ALPHABETIC);
}

}  // namespace cobaltine::UnicodeText
