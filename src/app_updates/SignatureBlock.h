#pragma once
// SignatureBlock: the trailing XML comment of a signed update feed that carries the feed's
// Ed25519 signature and the number of bytes it covers:
//
//   <!-- sparkle-signatures:\n
//   edSignature: <base64>\n
//   length: <1 to 6 digits>\n
//   -->   (then only spaces, tabs, carriage returns and line feeds to the end)
//
// `match` takes the text from the marker's first byte to the end and accepts it only as a whole;
// it is written by hand rather than as a regular expression, since a backtracking matcher over a
// 64 KiB run of base64 letters recurses as deep as the run is long.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cobaltine {

struct SignatureBlock {
    // The marker the block begins with: 24 characters and a line feed.
    static constexpr std::string_view marker = "<!-- sparkle-signatures:\n";

    std::string_view signature;  // the base64 text, not yet decoded
    std::int64_t length = 0;     // the signed length, as written

    // The offset of the last marker in the body, or none.
    [[nodiscard]] static std::optional<std::size_t> find(std::string_view body);
    // The block when `text` is one exactly (a whole match); its views point into `text`.
    [[nodiscard]] static std::optional<SignatureBlock> match(std::string_view text);
};

}  // namespace cobaltine
