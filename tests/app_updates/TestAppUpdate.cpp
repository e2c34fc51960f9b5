/*
 * Follows an update from the signed feed to the package it names. A feed body must fit its size
 * limit and carry a valid signature block before its items yield a release, the one with the
 * greatest usable build. Releases filled in by hand are then compared with the running build and
 * system, matched against the download directory and checked against the package's bytes. `make()`
 * answers a refused feed with no value, while `releases()` gives the reason. The fetch tests are
 * coroutines, so their results are read after the executor has been drained.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app_updates/AppUpdate.h"
#include "runtime/Task.h"
#include "tests/app_updates/SignedFeeds.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

using testing::bytesOf;
using testing::feedDocument;
using testing::feedItem;
using testing::SigningKey;

// GoogleTest builds a new fixture for each test, so each one gets its own key pair and no
// signature carries over between tests.
class AppUpdateFeedTest : public ::testing::Test {
  protected:
    // Takes the path a caller would: the raw body together with the public key it has to verify
    // against.
    [[nodiscard]] std::optional<AppUpdate> read(const std::string& body) const {
        return AppUpdate::make(bytesOf(body), key.publicKey());
    }
    // A feed whose XML is padded with a comment so that the signed body is `size` bytes.
    [[nodiscard]] std::string feedOfSize(std::size_t size) const {
        const std::string blockOfItsLength = SigningKey::block(std::string(88, 'A'), 12345);
        std::string xml = feedDocument(feedItem("57", "1.4.2"));
        // The 8 is the comment's own frame: four characters of `<!--` and four of `-->` with its
        // line feed. The block takes 144 bytes, so a size of 65536 leaves 65392 for the XML. The
        // subtraction is unsigned, so a size smaller than the fixed parts would wrap round.
        const std::size_t padding = size - xml.size() - blockOfItsLength.size() - 8;
        xml += "<!--" + std::string(padding, ' ') + "-->\n";
        return key.signedFeed(xml);
    }

    SigningKey key;
    const std::string xml = feedDocument(feedItem("57", "1.4.2"));
};

TEST_F(AppUpdateFeedTest, ASignedFeedGivesItsRelease) {
    const auto release = read(key.signedFeed(xml));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->build, 57);
    EXPECT_EQ(release->version, "1.4.2");
}

TEST_F(AppUpdateFeedTest, TheWholeBodyIsLimitedTo65536Bytes) {
    const std::string largest = feedOfSize(65536);
    // Checks the helper's arithmetic first; a body of another size would say nothing about the
    // limit.
    ASSERT_EQ(largest.size(), 65536u);
    EXPECT_TRUE(read(largest));
    const std::string over = feedOfSize(65537);
    ASSERT_EQ(over.size(), 65537u);
    EXPECT_FALSE(read(over));
    // The limit covers the XML and the signature block together. This body is correctly signed, so
    // its length is the sole ground for refusing it.
    EXPECT_EQ(AppUpdate::releases(bytesOf(over), key.publicKey()).error(), FeedRefusal::tooLong);
}

// Each case departs from a correctly signed feed in one respect, so the expected refusal points to
// one rule.
TEST_F(AppUpdateFeedTest, RefusedFeedsGiveNoRelease) {
    const std::string signature = SigningKey::base64(key.sign(xml));
    const std::string signedOnce = key.signedFeed(xml);
    SigningKey other;
    std::string changed = xml;
    // Writes back the 5 that is already there, so the next search finds the same place and turns
    // 57 into 58. One byte differs and the length stays equal, which leaves the signature as the
    // thing that no longer fits.
    changed[changed.find("57")] = '5';
    changed[changed.find("57") + 1] = '8';
    const Bytes sixtyFour = key.sign(xml);
    Bytes sixtyThree(sixtyFour.begin(), sixtyFour.end() - 1);
    Bytes sixtyFive = sixtyFour;
    sixtyFive.push_back(0);
    std::string nonAscii = signedOnce;
    // Inserts before the closing `-->`, so the two bytes, both above 127, land inside the block
    // and not after it.
    nonAscii.insert(nonAscii.size() - 3, "\xC3\xA9");

    struct Case {
        const char* name;
        std::string body;
        FeedRefusal refusal;
    };
    // The body one byte short is signed over exactly the shorter text, so its signature is right
    // and the refusal comes from the length not meeting the marker. The unpadded signature loses
    // the two equals signs that end 88 characters of base64. In the feed without a usable item,
    // one build is not a number and the other version has a single part.
    const std::vector<Case> cases{
        {"no block", xml, FeedRefusal::unsigned_},
        {"other text after the comment end", signedOnce + "\nx", FeedRefusal::malformedBlock},
        {"a signed length of 0", xml + SigningKey::block(signature, 0),
         FeedRefusal::malformedBlock},
        {"a length one below the marker",
         xml + SigningKey::block(SigningKey::base64(key.sign(xml.substr(0, xml.size() - 1))),
                                 xml.size() - 1),
         FeedRefusal::malformedBlock},
        {"a length one above the marker", xml + SigningKey::block(signature, xml.size() + 1),
         FeedRefusal::malformedBlock},
        {"seven digits of length", xml + SigningKey::block(signature, 1000000),
         FeedRefusal::malformedBlock},
        {"a 63-byte signature", xml + SigningKey::block(SigningKey::base64(sixtyThree), xml.size()),
         FeedRefusal::malformedBlock},
        {"a 65-byte signature", xml + SigningKey::block(SigningKey::base64(sixtyFive), xml.size()),
         FeedRefusal::malformedBlock},
        {"base64 without its padding",
         xml + SigningKey::block(signature.substr(0, signature.size() - 2), xml.size()),
         FeedRefusal::malformedBlock},
        {"another key", other.signedFeed(xml), FeedRefusal::forged},
        {"a one-byte change", changed + signedOnce.substr(xml.size()), FeedRefusal::forged},
        {"a byte above 127 in the block", nonAscii, FeedRefusal::malformedBlock},
        {"no marker's line feed",
         xml + "<!-- sparkle-signatures: edSignature: " + signature +
             "\nlength: " + std::to_string(xml.size()) + "\n-->",
         FeedRefusal::unsigned_},
        {"signed text that is not XML", key.signedFeed("<rss><item>"), FeedRefusal::malformedXml},
        {"a feed without a usable item",
         key.signedFeed(feedDocument(feedItem("x", "1.0") + feedItem("1", "1"))),
         FeedRefusal::noRelease},
        {"an empty body", "", FeedRefusal::unsigned_},
    };
    // Both entry points are tried on each body: `make()` must give nothing, and `releases()` must
    // give the reason. The assertion comes before `error()`, which has a meaning just for a
    // refusal.
    for (const auto& c : cases) {
        EXPECT_FALSE(read(c.body)) << c.name;
        const auto releases = AppUpdate::releases(bytesOf(c.body), key.publicKey());
        ASSERT_FALSE(releases) << c.name;
        EXPECT_EQ(releases.error(), c.refusal) << c.name;
    }
    // An Ed25519 public key has 32 bytes. A shorter one must give no release even though the feed
    // itself is correctly signed.
    EXPECT_FALSE(AppUpdate::make(bytesOf(signedOnce), Bytes(31, 1))) << "a 31-byte key";
}

TEST_F(AppUpdateFeedTest, OfTwoBlocksTheLastCounts) {
    const std::string once = key.signedFeed(xml);
    // Signing a signed feed again covers the first block as well. The last block's length then
    // reaches exactly to its own marker, and the earlier block is just a comment in the XML.
    EXPECT_TRUE(read(key.signedFeed(once)));
    // The first block is right, the last one signs another length.
    EXPECT_FALSE(read(once + SigningKey::block(SigningKey::base64(key.sign(xml)), xml.size())));
}

TEST_F(AppUpdateFeedTest, TrailingWhitespaceIsAccepted) {
    // Spaces, tabs, carriage returns and line feeds may follow the comment's end, whereas any
    // other text there is refused as a malformed block.
    EXPECT_TRUE(read(key.signedFeed(xml) + " \t\r\n\n  "));
}

TEST_F(AppUpdateFeedTest, ItemsWithoutABuildOrWithAFourPartVersionAreSkipped) {
    // The unusable items come first, and one of them has build 90, which would win if it counted.
    // The result is 5, so bad items are passed over without spoiling the feed.
    const auto release = read(key.signedFeed(
        feedDocument("<item><sparkle:shortVersionString>2.0</sparkle:shortVersionString></item>" +
                     feedItem("90", "1.2.3.4") + feedItem("5", "1.0"))));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->build, 5);
}

// Items are compared by build, not by position or version text. Of the two with build 9 the
// earlier stays, so an equal build must not replace the one already chosen.
TEST_F(AppUpdateFeedTest, TheFirstOfTheGreatestBuildsWins) {
    const auto release =
        read(key.signedFeed(feedDocument(feedItem("7", "1.7") + feedItem("9", "1.9.1") +
                                         feedItem("9", "1.9.2") + feedItem("8", "1.8"))));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.9.1");
}

// Attributes of the enclosure and child elements fill the same fields in document order, and a
// later value overwrites an earlier one. With 12 and 13 swapped in position, the build follows
// whichever comes last, even if it is the smaller.
TEST_F(AppUpdateFeedTest, AttributeAndElementFormsTheLaterWins) {
    const auto elementLast = read(key.signedFeed(
        feedDocument("<item><enclosure sparkle:version=\"12\" sparkle:shortVersionString=\"1.2\"/>"
                     "<sparkle:version>13</sparkle:version></item>")));
    ASSERT_TRUE(elementLast);
    EXPECT_EQ(elementLast->build, 13);
    const auto attributeLast = read(key.signedFeed(feedDocument(
        "<item><sparkle:version>13</sparkle:version>"
        "<enclosure sparkle:version=\"12\" sparkle:shortVersionString=\"1.2\"/></item>")));
    ASSERT_TRUE(attributeLast);
    EXPECT_EQ(attributeLast->build, 12);
}

TEST_F(AppUpdateFeedTest, TheEnclosureGivesTheDownload) {
    // The signature covers the seven bytes of `package`, which agrees with the `length` of 7
    // written in the enclosure.
    const Bytes packageSignature = key.sign(std::string("package"));
    const auto release = read(key.signedFeed(feedDocument(
        feedItem("57", "1.4.2",
                 "<sparkle:minimumSystemVersion> 6.1 </sparkle:minimumSystemVersion>"
                 "<enclosure url=\"https://example.test/d/Cobaltine-1.4.2-57.deb\" length=\"7\" "
                 "type=\"application/vnd.debian.binary-package\" sparkle:edSignature=\"" +
                     SigningKey::base64(packageSignature) + "\"/>"))));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->download, "https://example.test/d/Cobaltine-1.4.2-57.deb");
    EXPECT_EQ(release->length, 7);
    EXPECT_EQ(release->signature, packageSignature);
    // The spaces around the number are dropped before it is split at its dots, so ` 6.1 ` gives 6
    // and 1.
    EXPECT_EQ(release->minimumSystem, (std::vector<std::int64_t>{6, 1}));
}

TEST(AppUpdateFieldsTest, FieldsAreReadAsTheirRulesSay) {
    const auto maximum = std::numeric_limits<std::int64_t>::max();
    const AppUpdate::Fields base{{"sparkle:version", "120"}, {"sparkle:shortVersionString", "1.4"}};
    // Changes one field on a copy of a valid base, so a refusal can be traced to that field and no
    // case affects the next.
    const auto with = [&](const std::string& name, const std::string& value) {
        auto fields = base;
        fields[name] = value;
        return AppUpdate::make(fields);
    };
    EXPECT_FALSE(AppUpdate::make(AppUpdate::Fields{}));
    // A build has at most nine digits: this one has ten, and the nine-digit 123456789 below is
    // accepted.
    EXPECT_FALSE(with("sparkle:version", "1234567890")) << "ten digits";
    // A plus sign is refused in a release's build, although a length and the running program's
    // build may have one.
    EXPECT_FALSE(with("sparkle:version", "+12"));
    EXPECT_FALSE(with("sparkle:shortVersionString", "1"));
    EXPECT_FALSE(with("sparkle:shortVersionString", "1.4."));
    EXPECT_EQ(with("sparkle:version", "123456789")->build, 123456789);
    // A part that is not a number becomes the greatest 64-bit value. A minimum that cannot be read
    // thus counts as higher than the system and holds the release back.
    EXPECT_EQ(with("sparkle:minimumSystemVersion", "14.x")->minimumSystem,
              (std::vector<std::int64_t>{14, maximum}));
    // The empty part between the two dots is dropped, signs are read, and the last part is too
    // large for 64 bits and becomes the maximum: 6, -1, maximum.
    EXPECT_EQ(with("sparkle:minimumSystemVersion", "+6..-1.99999999999999999999")->minimumSystem,
              (std::vector<std::int64_t>{6, -1, maximum}));
    // A length that is not a number becomes 0 and the item stays. `isAuthentic()` refuses a length
    // of 0, so such a release cannot pass its package check.
    EXPECT_EQ(with("length", "12a")->length, 0);
    EXPECT_EQ(with("length", "+12")->length, 12);
    // This text is valid base64 but decodes to three bytes, far from the 64 of a signature, so the
    // field is left empty.
    EXPECT_FALSE(with("sparkle:edSignature", "AAAA")->signature)
        << "a bad signature keeps the item";
    // The base has no enclosure address. The release still exists, so callers must check
    // `download` before using it.
    EXPECT_FALSE(AppUpdate::make(base)->download);
}

// A release counts as newer when its build is strictly greater than the running one and the system
// meets its minimum; failing either is enough to say no.
TEST(AppUpdateNewerTest, BuildsAndSystemsAreCompared) {
    const auto release = [](std::int64_t build, std::vector<std::int64_t> minimum) {
        AppUpdate update;
        update.build = build;
        update.version = "1.0";
        update.minimumSystem = std::move(minimum);
        return update;
    };
    // Stands for system 14.6.1, against which most minimums below are compared part by part.
    const std::vector<std::int64_t> system{14, 6, 1};
    struct Case {
        AppUpdate update;
        std::optional<std::string_view> running;
        std::vector<std::int64_t> system;
        bool isNewer;
    };
    const auto maximum = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases{
        {release(121, {}), "120", system, true},
        {release(120, {}), "120", system, false},
        {release(119, {}), "120", system, false},
        {release(121, {}), "120a", system, false},
        {release(121, {}), "+120", system, true},
        {release(120, {}), "+120", system, false},
        {release(121, {}), "-1", system, true},
        {release(121, {}), std::nullopt, system, false},
        {release(121, {}), "", system, false},
        {release(121, {}), " 120", system, false},
        {release(121, {14, 0}), "120", system, true},
        {release(121, {15}), "120", system, false},
        {release(121, {14, 6, 1}), "120", system, true},
        {release(121, {14, 6, 1, 1}), "120", system, false},
        {release(121, {14, maximum}), "120", system, false},
        {release(121, {14, maximum}), "120", {14, 99999, 0}, false},
        {release(121, {}), "120", {}, true},
        {release(121, {6, 1}), "120", {6, 1, 0}, true},
    };
    // The cases have no names, so the index in the message is what identifies a failing one.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(c.update.isNewer(c.running, c.system), c.isNewer) << "case " << i;
    }
}

TEST(AppUpdateOfferedTest, OnlyAPackageNameInTheDirectoryIsOffered) {
    // Ends with the slash, so the text that follows it is the file name alone. Host and scheme
    // belong to the comparison.
    const std::string under = "https://example.test/cobaltine/descargas/";
    struct Case {
        std::optional<std::string> download;
        bool isOffered;
    };
    // The name is made of the program's name, a version and a numeric build, joined by hyphens,
    // then `.deb`. `Cobaltine-1-2.deb` passes with version 1 and build 2, and a version with a
    // trailing dot passes too, but an empty version or build does not. Anything before or after
    // that pattern, such as a subdirectory, a query or a second suffix, refuses the address.
    const std::vector<Case> cases{
        {under + "Cobaltine-1.4.2-57.deb", true},
        {under + "Cobaltine-1-2.deb", true},
        {under + "Cobaltine-1.4.2.-57.deb", true},
        {under + "sub/Cobaltine-1.4.2-57.deb", false},
        {under + "Cobaltine-1.4.2-57.deb?mirror=1", false},
        {"https://other.test/cobaltine/descargas/Cobaltine-1.4.2-57.deb", false},
        {"http://example.test/cobaltine/descargas/Cobaltine-1.4.2-57.deb", false},
        {under + "Cobaltine-1.4.2-57.dmg", false},
        {under + "Cobaltine-1.4.2.deb", false},
        {under + "Cobaltine--57.deb", false},
        {under + "Cobaltine-1.4.2-.deb", false},
        {under + "Cobaltine-1.4.2-57a.deb", false},
        {under + "cobaltine-1.4.2-57.deb", false},
        {under + "Cobaltine-1.4.2-57.deb.deb", false},
        {under + "xCobaltine-1.4.2-57.deb", false},
        // A program built outside a package knows no release: a release's package is not its.
        {under + "Cobaltine-1.4.2-57-debian12.deb", false},
        {under, false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        AppUpdate release;
        // Just the address is set, so the answer depends on it and not on the build or the
        // signature. An absent address is refused as well.
        release.download = c.download;
        EXPECT_EQ(release.isOffered(under, ""), c.isOffered) << c.download.value_or("none");
    }
}

// A program built for a system release is offered that release's package only: the package of
// another release, or one without a release, would not install there.
TEST(AppUpdateOfferedTest, AProgramOfAReleaseIsOfferedThatReleasesPackageOnly) {
    const std::string under = "https://example.test/cobaltine/descargas/";
    struct Case {
        std::string name;
        bool isOffered;
    };
    // The release name must match as a whole: `debian1` is too short and `debian133` too long for
    // `debian13`. It also needs its own single hyphen after a numeric build, so `57debian13`,
    // `57--debian13` and a name without a build are refused.
    const std::vector<Case> cases{
        {"Cobaltine-1.4.2-57-debian13.deb", true},
        {"Cobaltine-1-2-debian13.deb", true},
        {"Cobaltine-1.4.2-57-debian12.deb", false},
        {"Cobaltine-1.4.2-57.deb", false},
        {"Cobaltine-1.4.2-57-debian1.deb", false},
        {"Cobaltine-1.4.2-57-debian133.deb", false},
        {"Cobaltine-1.4.2-57debian13.deb", false},
        {"Cobaltine-1.4.2-57--debian13.deb", false},
        {"Cobaltine-1.4.2-debian13.deb", false},
        {"Cobaltine--debian13.deb", false},
        {"Cobaltine-debian13.deb", false},
        {"Cobaltine-1.4.2-57-debian13.deb?mirror=1", false},
        {"Cobaltine-1.4.2-57-debian13.dmg", false},
        {"sub/Cobaltine-1.4.2-57-debian13.deb", false},
    };
    for (const auto& c : cases) {
        AppUpdate release;
        release.download = under + c.name;
        EXPECT_EQ(release.isOffered(under, "debian13"), c.isOffered) << c.name;
    }
}

// A package passes when its size equals the stated length and its signature verifies with the
// given key. Each step below breaks one or more of these conditions.
TEST(AppUpdateAuthenticTest, TheSignatureMustCoverExactlyTheLength) {
    SigningKey key;
    SigningKey other;
    const Bytes package = bytesOf("the package's bytes");
    AppUpdate release;
    release.length = static_cast<std::int64_t>(package.size());
    release.signature = key.sign(package);
    EXPECT_TRUE(release.isAuthentic(package, key.publicKey()));
    EXPECT_FALSE(release.isAuthentic(package, other.publicKey()));
    // A key of the wrong size gives a plain refusal, as it does for a feed.
    EXPECT_FALSE(release.isAuthentic(package, Bytes(31, 0)));
    const Bytes short_(package.begin(), package.end() - 1);
    EXPECT_FALSE(release.isAuthentic(short_, key.publicKey()));
    Bytes changed = package;
    // Flips one bit and keeps the size, so the length check still passes and the signature has to
    // catch the change.
    changed[0] ^= 1;
    EXPECT_FALSE(release.isAuthentic(changed, key.publicKey()));

    AppUpdate lengthZero = release;
    // The signature still fits the package here, so the zero length alone refuses it.
    lengthZero.length = 0;
    EXPECT_FALSE(lengthZero.isAuthentic(package, key.publicKey()));
    // An empty package does match a length of 0, and it is refused all the same: zero is not
    // accepted as a real length.
    EXPECT_FALSE(lengthZero.isAuthentic(Bytes{}, key.publicKey()));
    AppUpdate unsigned_ = release;
    // A release may reach this point without a signature, because a bad one does not drop its
    // item. It must then fail, not skip the check.
    unsigned_.signature.reset();
    EXPECT_FALSE(unsigned_.isAuthentic(package, key.publicKey()));
}

TEST(AppUpdateBase64Test, OnlyWholePaddedStandardTextDecodes) {
    EXPECT_EQ(AppUpdate::decodeBase64("AQID"), (Bytes{1, 2, 3}));
    EXPECT_EQ(AppUpdate::decodeBase64("AQI="), (Bytes{1, 2}));
    // Empty text is valid and decodes to no bytes, which differs from the empty optional of a
    // refusal.
    EXPECT_EQ(AppUpdate::decodeBase64(""), Bytes{});
    // In turn: missing padding, text after the padding, a leading space, a trailing line feed, and
    // the URL alphabet's characters. `AR==` has bits set beyond its single byte, so it is a second
    // spelling of `AQ==`, and `A===` has too few bits for a byte.
    for (const char* text : {"AQI", "AQI=x", " AQID", "AQID\n", "AQ-_", "AR==", "A==="})
        EXPECT_FALSE(AppUpdate::decodeBase64(text)) << text;
}

// The feed is fetched with its address and the feed's limit.
Task<void> latestInto(std::optional<AppUpdate>* out, std::string address, Bytes key,
                      AppUpdate::Fetch fetch) {
    *out = co_await AppUpdate::latest(std::move(address), std::move(key), std::move(fetch));
}

// A fetch that notes its request and gives a prepared answer. The strings and the body are taken
// by value, so the coroutine owns them, but `asked` is a pointer and the vector must outlive the
// task.
Task<std::optional<Bytes>> answerFeed(std::vector<std::pair<std::string, std::int64_t>>* asked,
                                      std::optional<Bytes> body, std::string address,
                                      std::int64_t limit) {
    asked->emplace_back(std::move(address), limit);
    co_return body;
}

TEST(AppUpdateLatestTest, FetchesTheFeedWithItsLimit) {
    ManualExecutor executor;
    SigningKey key;
    const Bytes body = bytesOf(key.signedFeed(feedDocument(feedItem("57", "1.4.2"))));
    // Runs once with a signed feed and once with no body, as after a failed fetch. The request
    // must be the same in both, and a release comes just from the first.
    for (const auto& answer : {std::optional<Bytes>(body), std::optional<Bytes>()}) {
        std::vector<std::pair<std::string, std::int64_t>> asked;
        std::optional<AppUpdate> release;
        spawn(executor,
              latestInto(&release, "https://example.test/cobaltine/appcast.xml", key.publicKey(),
                         [&asked, answer](std::string address, std::int64_t limit) {
                             // `answer` is captured by copy and `asked` by reference. The
                             // reference stays valid because the executor is drained before the
                             // loop body ends.
                             return answerFeed(&asked, answer, std::move(address), limit);
                         }));
        executor.runUntilIdle();
        // One request per call: a failed fetch is not repeated. The assertion also guards the
        // indexing below.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, "https://example.test/cobaltine/appcast.xml");
        EXPECT_EQ(asked[0].second, 65536);
        EXPECT_EQ(release.has_value(), answer.has_value());
    }
    // Starts with a value, so the final check passes only if the task really ran and wrote an
    // empty result. With a null fetch there is nothing to call, and the answer is no release.
    std::optional<AppUpdate> none = AppUpdate{};
    spawn(executor, latestInto(&none, "https://example.test/", key.publicKey(), nullptr));
    executor.runUntilIdle();
    EXPECT_FALSE(none);
}

}  // namespace
}  // namespace cobaltine
