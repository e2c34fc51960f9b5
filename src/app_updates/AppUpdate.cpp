/*
 * Turns a signed feed into releases and judges them one by one. The bytes must pass the size
 * limit, the split at the signature block and the signature check before appcast::Reader parses
 * them; the reader hands the fields of an item back to the field-taking make, and newest picks
 * among the results. The judgements work on a finished release and share only libsodium's one-time
 * start, which the base64 and signature helpers request themselves.
 */
#include "app_updates/AppUpdate.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "app_updates/Reader.h"
#include "app_updates/SignatureBlock.h"

namespace cobaltine {

namespace {

constexpr std::string_view packageWord = "Cobaltine-";
constexpr std::string_view packageEnding = ".deb";

// Empty text is refused, which is how the callers catch missing parts such as the middle of
// "1..2".
bool isDigitText(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "[0-9]+(\.[0-9]+){1,2}" as a whole.
bool isShortVersion(std::string_view text) {
    std::size_t parts = 0;
    for (;;) {
        // Without a further dot, substr takes the whole rest, so the last part is checked too;
        // "1.2." leaves an empty last part and is refused.
        const std::size_t dot = text.find('.');
        if (!isDigitText(text.substr(0, dot))) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts == 2 || parts == 3;
}

// "Cobaltine-[0-9.]+-[0-9]+-<release>\.deb" as a whole, without "-<release>" for an empty one.
bool isPackageName(std::string_view name, std::string_view release) {
    if (!name.starts_with(packageWord) || !name.ends_with(packageEnding)) return false;
    // The word holds no dot and the ending starts with one, so the two cannot overlap and both
    // removals stay within the name.
    name.remove_prefix(packageWord.size());
    name.remove_suffix(packageEnding.size());
    if (!release.empty()) {
        // The hyphen must stand directly before the release: for "debian12", "1.4.0-2-debian12"
        // passes and "1.4.0-2debian12" does not. Testing the ending first keeps the subtraction
        // from wrapping.
        if (!name.ends_with(release) ||
            !name.substr(0, name.size() - release.size()).ends_with('-'))
            return false;
        name.remove_suffix(release.size() + 1);
    }
    // The digits and dots cannot hold a hyphen, so the last hyphen ends them.
    const std::size_t hyphen = name.rfind('-');
    if (hyphen == std::string_view::npos) return false;
    // "1.4.0-2" splits into "1.4.0" and "2". With one hyphen too many, as in "1-4-2", the first
    // half "1-4" still holds a hyphen and is refused.
    const std::string_view numbers = name.substr(0, hyphen);
    if (numbers.empty() || !std::all_of(numbers.begin(), numbers.end(),
                                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return false;
    return isDigitText(name.substr(hyphen + 1));
}

bool sodiumReady() {
    // sodium_init gives 0 on the first success and 1 when already initialised, so both count. The
    // static runs it once and keeps the outcome, a failure included, for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool verifies(ByteView signature, ByteView message, ByteView publicKey) {
    // libsodium takes bare pointers and reads exactly 64 and 32 bytes through them, so both sizes
    // must be checked before the call.
    if (signature.size() != AppUpdate::signatureSize || publicKey.size() != AppUpdate::keySize ||
        !sodiumReady())
        return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       publicKey.data()) == 0;
}

std::optional<Bytes> signatureBytes(std::string_view text) {
    auto bytes = AppUpdate::decodeBase64(text);
    if (!bytes || bytes->size() != AppUpdate::signatureSize) return std::nullopt;
    return bytes;
}

// The view points into the map's own string and must not outlive `fields`. A missing field reads
// as empty text, which `decimal` refuses.
std::string_view field(const AppUpdate::Fields& fields, const std::string& name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

std::optional<Bytes> AppUpdate::decodeBase64(std::string_view text) {
    if (!sodiumReady()) return std::nullopt;
    // Four characters carry three bytes; the extra 3 cover the rounding down and keep the buffer
    // from being empty. A signature of 88 characters gets 69 bytes, of which 64 are used and the
    // rest cut by the resize.
    Bytes bytes(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder stops at the first foreign character and still reports
    // success, hence the comparison of `end` below. No characters are set to be ignored, so a line
    // break inside the text is refused.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    // Nothing may be left over after the decoded text.
    if (end != text.data() + text.size()) return std::nullopt;
    bytes.resize(size);
    return bytes;
}

std::optional<std::int64_t> AppUpdate::decimal(std::string_view text) {
    // One optional sign, then digits only; from_chars reads a minus but not a plus.
    const bool isSigned = !text.empty() && (text.front() == '+' || text.front() == '-');
    // A lone sign leaves nothing to test and is refused, as is a second sign. Empty text also ends
    // here, which the call of front() on the next line relies on.
    if (!isDigitText(text.substr(isSigned ? 1 : 0))) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: "9223372036854775808" is one above the largest value and
    // gives none.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::expected<std::vector<AppUpdate>, FeedRefusal> AppUpdate::releases(ByteView signedFeed,
                                                                       ByteView publicKey) {
    const auto refuse = [](FeedRefusal refusal) { return std::unexpected(refusal); };
    if (signedFeed.size() > static_cast<std::size_t>(maximumLength))
        return refuse(FeedRefusal::tooLong);
    const std::string_view body(reinterpret_cast<const char*>(signedFeed.data()),
                                signedFeed.size());
    const auto markerAt = SignatureBlock::find(body);
    if (!markerAt) return refuse(FeedRefusal::unsigned_);
    const std::string_view blockText = body.substr(*markerAt);
    if (std::any_of(blockText.begin(), blockText.end(),
                    [](char c) { return static_cast<unsigned char>(c) > 127; }))
        return refuse(FeedRefusal::malformedBlock);
    const auto block = SignatureBlock::match(blockText);
    if (!block) return refuse(FeedRefusal::malformedBlock);
    // The length the block states must equal the number of bytes before it: a block found at
    // offset 1200 must say 1200. Values below 1 go first, so that no negative number reaches the
    // unsigned cast.
    if (block->length < 1 || static_cast<std::size_t>(block->length) != *markerAt)
        return refuse(FeedRefusal::malformedBlock);
    const auto signature = signatureBytes(block->signature);
    if (!signature) return refuse(FeedRefusal::malformedBlock);
    const ByteView feed = signedFeed.first(*markerAt);
    if (!verifies(*signature, feed, publicKey)) return refuse(FeedRefusal::forged);

    // The same range as `feed` above; parsing any other range would let unsigned bytes into the
    // releases.
    auto items = appcast::Reader::read(body.substr(0, *markerAt));
    if (!items) return refuse(FeedRefusal::malformedXml);
    // The reader drops items that `make` refuses, so a well-formed feed can still end up empty.
    if (items->empty()) return refuse(FeedRefusal::noRelease);
    return std::move(*items);
}

std::optional<AppUpdate> AppUpdate::make(ByteView signedFeed, ByteView publicKey) {
    const auto items = releases(signedFeed, publicKey);
    if (!items) return std::nullopt;
    return newest(*items);
}

std::optional<AppUpdate> AppUpdate::newest(std::span<const AppUpdate> releases,
                                           const std::function<bool(const AppUpdate&)>& accepts) {
    const AppUpdate* latest = nullptr;
    for (const auto& item : releases) {
        if (accepts && !accepts(item)) continue;
        // The strict comparison keeps the first of equals: of builds 12, 15 and 15 the second item
        // wins.
        if (!latest || item.build > latest->build) latest = &item;
    }
    if (!latest) return std::nullopt;
    return *latest;
}

std::optional<AppUpdate> AppUpdate::make(const Fields& fields) {
    if (fields.empty()) return std::nullopt;
    const auto buildText = fields.find("sparkle:version");
    // At most nine digits and no sign, so the value always fits and the dereference of `decimal`
    // below has a value.
    if (buildText == fields.end() || buildText->second.size() > 9 ||
        !isDigitText(buildText->second))
        return std::nullopt;
    const auto versionText = fields.find("sparkle:shortVersionString");
    if (versionText == fields.end() || !isShortVersion(versionText->second)) return std::nullopt;

    AppUpdate release;
    release.build = *decimal(buildText->second);
    release.version = versionText->second;
    std::string_view minimum = field(fields, "sparkle:minimumSystemVersion");
    // "12.0.1" becomes 12, 0, 1. An empty piece adds no component.
    while (!minimum.empty()) {
        const std::size_t dot = minimum.find('.');
        const std::string_view piece = minimum.substr(0, dot);
        // A component that is no number, or too large, is one no system meets.
        if (!piece.empty())
            release.minimumSystem.push_back(
                decimal(piece).value_or(std::numeric_limits<std::int64_t>::max()));
        if (dot == std::string_view::npos) break;
        minimum.remove_prefix(dot + 1);
    }
    if (const auto url = fields.find("url"); url != fields.end()) release.download = url->second;
    // An absent or unreadable length becomes 0, which isAuthentic refuses; likewise a missing
    // address or signature does not reject the item, but isOffered or isAuthentic then says no.
    release.length = decimal(field(fields, "length")).value_or(0);
    if (const auto signature = fields.find("sparkle:edSignature"); signature != fields.end())
        release.signature = signatureBytes(signature->second);
    return release;
}

bool AppUpdate::isNewer(std::optional<std::string_view> thanBuild,
                        std::span<const std::int64_t> system) const {
    if (!thanBuild) return false;
    const auto running = decimal(*thanBuild);
    // An equal build is not newer: 121 is newer than "120", but not than "121".
    if (!running || *running >= build) return false;
    return runsOn(system);
}

bool AppUpdate::runsOn(std::span<const std::int64_t> system) const {
    const std::size_t count = std::max(minimumSystem.size(), system.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t needed = i < minimumSystem.size() ? minimumSystem[i] : 0;
        const std::int64_t actual = i < system.size() ? system[i] : 0;
        // The first differing component decides, as in version order: a minimum of 12.1 is not met
        // by 12.0.5, since 1 exceeds 0 and the 5 is never reached.
        if (needed != actual) return needed < actual;
    }
    return true;
}

bool AppUpdate::isOffered(std::string_view under, std::string_view release) const {
    if (!download || !download->starts_with(under)) return false;
    // The rest must begin with the package word, so a subdirectory after `under` is refused.
    return isPackageName(std::string_view(*download).substr(under.size()), release);
}

bool AppUpdate::isAuthentic(ByteView data, ByteView publicKey) const {
    // A length of 0 or less is refused before the cast, and a size mismatch before the costlier
    // signature check.
    if (!signature || length <= 0 || data.size() != static_cast<std::uint64_t>(length))
        return false;
    return verifies(*signature, data, publicKey);
}

// Address and key are taken by value so that they live in the coroutine's own frame while the
// fetch is suspended.
Task<std::optional<AppUpdate>> AppUpdate::latest(std::string at, Bytes publicKey, Fetch fetch) {
    if (!fetch) co_return std::nullopt;
    const auto body = co_await fetch(std::move(at), maximumLength);
    if (!body) co_return std::nullopt;
    co_return make(*body, publicKey);
}

}  // namespace cobaltine
