#pragma once
// Small Unicode helpers of the key texts, over ICU: upper-casing by full case mapping, and the
// scalars of a UTF-8 text.
#include <string>
#include <string_view>
#include <vector>

namespace cobaltine::UnicodeText {

// Full Unicode upper-casing, independent of the user's locale ("ß" gives "SS").
[[nodiscard]] std::string upperCased(std::string_view text);
// The scalars of a UTF-8 text; a malformed sequence gives no scalar.
[[nodiscard]] std::vector<char32_t> scalars(std::string_view text);
[[nodiscard]] std::string utf8(const std::vector<char32_t>& scalars);
// The Unicode property Alphabetic.
[[nodiscard]] bool isAlphabetic(char32_t scalar);

}  // namespace cobaltine::UnicodeText
