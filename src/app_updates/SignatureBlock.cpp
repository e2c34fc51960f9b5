/*
 * Finds and parses the signature comment at the end of a feed. find() gives an offset, and match()
 * expects the text from that offset on, consuming a local view piece by piece.
 */
#include "app_updates/SignatureBlock.h"

namespace cobaltine {

namespace {

bool isBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlockSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Takes `literal` off the front of `text`; false when it is not there.
bool consume(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

}  // namespace

std::optional<std::size_t> SignatureBlock::find(std::string_view body) {
    // Searching from the back means that an earlier copy of the marker inside the feed's content
    // is passed over.
    const std::size_t at = body.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

std::optional<SignatureBlock> SignatureBlock::match(std::string_view text) {
    if (!consume(text, marker) || !consume(text, "edSignature: ")) return std::nullopt;
    std::size_t letters = 0;
    while (letters < text.size() && isBase64Letter(text[letters]))
        ++letters;
    if (letters == 0) return std::nullopt;
    SignatureBlock block;
    // The view refers to the caller's characters, so shortening `text` afterwards leaves it
    // intact.
    block.signature = text.substr(0, letters);
    text.remove_prefix(letters);
    if (!consume(text, "\n") || !consume(text, "length: ")) return std::nullopt;
    std::size_t digits = 0;
    while (digits < text.size() && isDigit(text[digits]))
        ++digits;
    // Six digits cap the value at 999999, so the sum below cannot overflow; "120" builds up as 1,
    // 12, 120.
    if (digits == 0 || digits > 6) return std::nullopt;
    for (std::size_t i = 0; i < digits; ++i)
        block.length = block.length * 10 + (text[i] - '0');
    text.remove_prefix(digits);
    if (!consume(text, "\n") || !consume(text, "-->")) return std::nullopt;
    for (const char c : text)
        if (!isBlockSpace(c)) return std::nullopt;
    return block;
}

}  // namespace cobaltine
