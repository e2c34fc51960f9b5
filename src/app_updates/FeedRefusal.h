#pragma once
// FeedRefusal: why a signed update feed is refused, for the log line of a failed check. The
// signature refusals come before any XML is read; the form refusals of the XML after it.
#include <string_view>

namespace cobaltine {

enum class FeedRefusal {
    tooLong,         // more than AppUpdate::maximumLength bytes
    unsigned_,       // no signature block at its end
    malformedBlock,  // a signature block that is not one, or whose length is not the feed's
    forged,          // the signature does not verify with the update key
    malformedXml,    // the signed XML is not well-formed
    noRelease,       // no item is a readable release
};

// The cause as the log names it.
[[nodiscard]] constexpr std::string_view describe(FeedRefusal refusal) {
    switch (refusal) {
        case FeedRefusal::tooLong:
            return "it is longer than 65536 bytes";
        case FeedRefusal::unsigned_:
            return "it has no signature block";
        case FeedRefusal::malformedBlock:
            return "its signature block is malformed";
        case FeedRefusal::forged:
            return "its signature does not verify with the update key";
        case FeedRefusal::malformedXml:
            return "its XML is not well-formed";
        case FeedRefusal::noRelease:
            return "it lists no readable release";
    }
    return "it is refused";
}

}  // namespace cobaltine
