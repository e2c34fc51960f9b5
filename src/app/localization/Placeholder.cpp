/*
 * Splits a text into literal, placeholder and malformed pieces in one pass from left to right. The
 * main loop jumps from one "%" to the next, collecting literal text until a placeholder or a fault
 * forces it out as a piece. `readPlaceholder` decides what a "%" begins, and changes the caller's
 * `end` and `sequential` only when it succeeds.
 */
#include "app/localization/Placeholder.h"

#include <cctype>

namespace cobaltine {

namespace {

// The cast matters: bytes of UTF-8 text beyond ASCII can be negative as `char`, for which
// `std::isdigit` is undefined.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Reads the digits at `at`, at most `limit` of them; none read gives none.
std::optional<std::size_t> readNumber(std::string_view text, std::size_t& at, std::size_t limit) {
    // The limit also keeps the value from overflowing: three digits reach 999 at most. Digits
    // beyond it stay unread for the caller to meet.
    std::size_t value = 0;
    std::size_t count = 0;
    while (at < text.size() && isDigit(text[at]) && count < limit) {
        value = value * 10 + static_cast<std::size_t>(text[at] - '0');
        ++at;
        ++count;
    }
    if (count == 0) return std::nullopt;
    return value;
}

// Reads one placeholder starting at the "%" at `start`. On success `end` is one past it.
std::optional<Placeholder> readPlaceholder(std::string_view text, std::size_t start,
                                           std::size_t& end, std::size_t& sequential) {
    std::size_t at = start + 1;
    std::optional<std::size_t> position;
    // "%N$": a positional placeholder (N from 1). Digits not followed by "$" are a width, which
    // is not allowed.
    std::size_t digitsEnd = at;
    if (auto number = readNumber(text, digitsEnd, 3)) {
        // "%2$s" gives position 1, and reading goes on after the "$". "%5d" fails because a "d"
        // follows the number, "%1000$s" because a fourth digit does, and "%0$s" because positions
        // start at 1.
        if (digitsEnd >= text.size() || text[digitsEnd] != '$' || *number == 0) return std::nullopt;
        position = *number - 1;
        at = digitsEnd + 1;
    }
    if (at >= text.size()) return std::nullopt;
    Placeholder result;
    if (text[at] == 'd') {
        result.type = Placeholder::Type::integer;
        ++at;
    } else if (text[at] == 's') {
        result.type = Placeholder::Type::string;
        ++at;
    } else if (text[at] == '.') {
        ++at;
        // One digit at most keeps the precision within 0 to 9. In "%.12f" the "2" stands where the
        // "f" must be, so the whole is refused.
        auto precision = readNumber(text, at, 1);
        if (!precision || at >= text.size() || text[at] != 'f') return std::nullopt;
        result.type = Placeholder::Type::decimal;
        result.precision = static_cast<int>(*precision);
        ++at;
    } else {
        return std::nullopt;
    }
    // The count moves on only here, after all checks, so a malformed sequence uses up no argument.
    // "%s %2$s %d" gives the indexes 0, 1 and 1.
    result.argument = position ? *position : sequential++;
    end = at;
    return result;
}

}  // namespace

std::vector<TextPiece> parsePlaceholders(std::string_view text) {
    std::vector<TextPiece> pieces;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty()) pieces.push_back(TextPiece{std::move(literal), {}, {}});
        // A moved-from string has no specified content, so it is cleared before it is used again.
        literal.clear();
    };
    std::size_t sequential = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t percent = text.find('%', at);
        if (percent == std::string_view::npos) {
            literal.append(text.substr(at));
            break;
        }
        literal.append(text.substr(at, percent - at));
        // Tested before `readPlaceholder`, which would refuse the second "%". The sign joins the
        // running literal, so "5%% off" stays one piece, "5% off".
        if (percent + 1 < text.size() && text[percent + 1] == '%') {
            literal.push_back('%');
            at = percent + 2;
            continue;
        }
        std::size_t end = percent;
        if (auto placeholder = readPlaceholder(text, percent, end, sequential)) {
            flush();
            // The piece keeps its source text as well, so a formatter that cannot fill it can show
            // and report it.
            pieces.push_back(
                TextPiece{std::string(text.substr(percent, end - percent)), placeholder, {}});
            at = end;
            continue;
        }
        // Not a placeholder: the "%" stays as it stands, and what follows is read as text.
        flush();
        pieces.push_back(
            TextPiece{"%", {}, "malformed placeholder at byte " + std::to_string(percent)});
        // Only the "%" is skipped: "%5d" becomes the faulty piece "%" followed by the literal
        // "5d".
        at = percent + 1;
    }
    flush();
    return pieces;
}

std::vector<Placeholder> placeholdersOf(std::string_view text) {
    std::vector<Placeholder> result;
    for (const auto& piece : parsePlaceholders(text))
        if (piece.placeholder) result.push_back(*piece.placeholder);
    return result;
}

}  // namespace cobaltine
