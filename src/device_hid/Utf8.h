#pragma once
// UTF-8 as device texts need it: decoding that drops what is not well-formed (a device's string
// descriptor is outside input) and encoding back.
#include <string>
#include <string_view>
#include <vector>

namespace cobaltine::utf8 {

// The scalars of `text`. A byte that does not start a well-formed sequence (stray continuation
// bytes, overlong forms, surrogates, values above U+10FFFF, a sequence cut short) is dropped
// alone, and decoding goes on with the next byte.
[[nodiscard]] std::vector<char32_t> decode(std::string_view text);
// Appends one scalar; `scalar` must be a Unicode scalar value.
void append(std::string& text, char32_t scalar);

}  // namespace cobaltine::utf8
