#pragma once
// AppUpdate: one release offered by the maker's signed update feed, and the judgements made of
// it. Pure value code: no network, no files, no state between calls; every operation is total (a
// rejected feed is none, a failed judgement false).
//
// A signed feed is the appcast XML followed by its signature block (SignatureBlock.h). It is
// accepted only when the Ed25519 signature over exactly the bytes before the block verifies with
// the update key; the signature is checked before any XML is parsed, so unauthenticated XML never
// reaches the reader. The release chosen is the item with the greatest build number, the first of
// equals in document order; the update checker chooses so among the items it would download.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_updates/FeedRefusal.h"
#include "peripherals/Bytes.h"
#include "runtime/Task.h"

namespace cobaltine {

struct AppUpdate {
    // The largest signed feed accepted, in bytes, and the limit the feed is fetched with.
    static constexpr std::int64_t maximumLength = 65536;
    // An Ed25519 signature, and the update key.
    static constexpr std::size_t signatureSize = 64;
    static constexpr std::size_t keySize = 32;

    using Fields = std::map<std::string, std::string>;
    // Fetches an address with a byte limit; the body, or none.
    using Fetch = std::function<Task<std::optional<Bytes>>(std::string, std::int64_t)>;

    std::int64_t build = 0;                   // "sparkle:version"
    std::string version;                      // "sparkle:shortVersionString", as written
    std::vector<std::int64_t> minimumSystem;  // "sparkle:minimumSystemVersion"; empty: any
    std::optional<std::string> download;      // the enclosure's "url"
    std::int64_t length = 0;                  // the enclosure's "length"; 0 when absent
    std::optional<Bytes> signature;           // "sparkle:edSignature"; always 64 bytes

    bool operator==(const AppUpdate&) const = default;

    // The newest release of a signed feed, verified with the 32-byte update key; none when the
    // feed is rejected, for whatever reason.
    [[nodiscard]] static std::optional<AppUpdate> make(ByteView signedFeed, ByteView publicKey);
    // The releases of a signed feed verified with the 32-byte update key, in document order
    // (never empty), or why the feed is refused.
    [[nodiscard]] static std::expected<std::vector<AppUpdate>, FeedRefusal> releases(
        ByteView signedFeed, ByteView publicKey);
    // The release with the greatest build among those `accepts` holds for (all without it), the
    // first of equal builds in their order; none when there is none.
    [[nodiscard]] static std::optional<AppUpdate> newest(
        std::span<const AppUpdate> releases,
        const std::function<bool(const AppUpdate&)>& accepts = nullptr);
    // One release from the fields of a feed item; none when its build or version is missing or
    // malformed.
    [[nodiscard]] static std::optional<AppUpdate> make(const Fields& fields);

    // Whether the release is newer than the running build (a decimal text with an optional
    // sign; none, empty or anything else makes nothing newer) and allowed on the running system
    // version (major, minor, patch).
    [[nodiscard]] bool isNewer(std::optional<std::string_view> thanBuild,
                               std::span<const std::int64_t> system) const;
    // Whether the running system version (major, minor, patch) meets the release's minimum; a
    // missing component counts as 0, and an empty minimum admits every system.
    [[nodiscard]] bool runsOn(std::span<const std::int64_t> system) const;
    // Whether the download address lies in the directory `under` (an address ending in a slash)
    // and the rest of it is exactly the package name of the system `release` (such as
    // "debian12"): "Cobaltine-<digits and dots>-<digits>-<release>.deb", a package that installs
    // on that release only; for an empty release (a program built outside a package)
    // "Cobaltine-<digits and dots>-<digits>.deb".
    [[nodiscard]] bool isOffered(std::string_view under, std::string_view release) const;
    // Whether `data` is exactly `length` bytes and the release's signature verifies over it.
    [[nodiscard]] bool isAuthentic(ByteView data, ByteView publicKey) const;

    // Fetches the feed at `at` with the limit `maximumLength` and reads it; none without a fetch,
    // without a body or for a rejected feed.
    [[nodiscard]] static Task<std::optional<AppUpdate>> latest(std::string at, Bytes publicKey,
                                                               Fetch fetch);

    // The standard base64 text (RFC 4648 alphabet, with padding) decoded when the whole text is
    // one; none otherwise.
    [[nodiscard]] static std::optional<Bytes> decodeBase64(std::string_view text);
    // A decimal integer with an optional leading sign that fits 64 bits, and nothing else.
    [[nodiscard]] static std::optional<std::int64_t> decimal(std::string_view text);
};

}  // namespace cobaltine
