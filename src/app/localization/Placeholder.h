#pragma once
// The placeholders a translated text may hold, printf-style: "%d" (an integer), "%s" (a string),
// "%.Nf" (a decimal number with N digits after the separator, N at most 9), each optionally
// positional ("%2$s" takes the second argument), and "%%" for a literal percent sign.
//
// The tables are data read at run time, so anything else after a "%" (an unknown conversion, a
// flag, a width, "%n") is not a placeholder: the formatter shows it literally and reports it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cobaltine {

struct Placeholder {
    enum class Type { integer, string, decimal };

    std::size_t argument = 0;  // zero-based index into the arguments
    Type type = Type::string;
    int precision = 0;  // digits after the separator, for `decimal`

    friend bool operator==(const Placeholder&, const Placeholder&) = default;
};

// One piece of a parsed text: literal text, or a placeholder, or a malformed "%..." sequence
// kept as it stood (`literal` holds it and `fault` says why).
struct TextPiece {
    std::string literal;
    std::optional<Placeholder> placeholder;
    std::optional<std::string> fault;
};

// Splits a text into pieces. Sequential placeholders take the arguments in order, counting only
// the sequential ones; positional ones name their argument and leave the count alone.
[[nodiscard]] std::vector<TextPiece> parsePlaceholders(std::string_view text);

// The well-formed placeholders of a text, in the order they appear.
[[nodiscard]] std::vector<Placeholder> placeholdersOf(std::string_view text);

}  // namespace cobaltine
