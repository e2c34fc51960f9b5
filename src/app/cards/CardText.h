#pragma once
// CardText: a text a card shows, before translation: a key with at most one integer argument
// ("unit.hertz" with 500), or plain text shown as it stands (DPI digits, device values). The
// widgets turn it into the user's language through a `CardTranslator`; view-model tests compare
// these values directly.
#include <optional>
#include <ostream>
#include <string>

namespace cobaltine {

struct CardText {
    enum class Kind { key, plain };

    [[nodiscard]] static CardText key(std::string key, std::optional<long long> argument = {}) {
        return {Kind::key, std::move(key), argument};
    }
    // Numbers shown as plain decimal digits, without grouping.
    [[nodiscard]] static CardText digits(long long value) {
        return {Kind::plain, std::to_string(value), std::nullopt};
    }

    Kind kind = Kind::plain;
    std::string text;  // the key, or the plain text
    std::optional<long long> argument;

    friend bool operator==(const CardText&, const CardText&) = default;
};

inline void PrintTo(const CardText& text, std::ostream* out) {
    *out << (text.kind == CardText::Kind::key ? "key " : "plain ") << text.text;
    if (text.argument) *out << "(" << *text.argument << ")";
}

}  // namespace cobaltine
