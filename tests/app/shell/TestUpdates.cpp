/*
 * Exercises the update checker end to end without a network: a fixture holds signed feeds and
 * package bytes in memory, hands them to the checker through a scripted transfer, and a manual
 * executor decides when anything runs. A test usually scripts a feed, runs a check, swaps in the
 * package bytes and runs a download, then compares the status, the release found, the recorded
 * requests, the files opened and the log lines. Fixture state is read while tasks run, so it must
 * be arranged before the step that uses it, and a held transfer moves on only after the test
 * clears the hold and notifies the signal. The last tests leave the fixture aside and cover the
 * settings per system release, the configured release in a CMake tree and the parsing of kernel
 * versions.
 */
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/PackageRelease.h"
#include "app/shell/Updates.h"
#include "runtime/LogCapture.h"
#include "runtime/Signal.h"
#include "tests/app_updates/SignedFeeds.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

using testing::bytesOf;
using testing::feedDocument;
using testing::feedItem;
using testing::SigningKey;
using UpdateState = Updates::Status::State;

// Ends in a slash because package names are appended to it directly, and because the expected log
// lines quote it in this form.
constexpr const char* updatesDirectory = "https://example.test/cobaltine/descargas/";
// In seconds, the unit in which the time of the last check is stored.
constexpr std::int64_t updatesDay = 86400;

// Declared ahead because make() calls the transfer while the transfer's body needs the complete
// fixture; the body therefore follows the struct.
struct UpdatesFixture;
// The address is taken by value so that the coroutine keeps its own copy while it is suspended.
// The fixture is only pointed to and must outlive every transfer.
Task<Updates::Fetched> scriptedTransfer(UpdatesFixture* f, std::string address, std::int64_t limit);

// A checker on the manual executor whose transfer answers what the test scripts, and can be
// held until the test releases it.
struct UpdatesFixture {
    // Comes first because the paths and the defaults below are initialized from it. Members are
    // destroyed in reverse, so the directory is removed after everything that was built on it.
    QTemporaryDir folder;
    std::filesystem::path root{folder.path().toStdString()};
    Defaults defaults{root / "config"};
    ManualExecutor executor;
    // Built on the executor, so it has to stay declared after it.
    Signal release{executor};
    // Signs both the feeds and the packages; make() gives the checker the matching public key, so
    // whatever this key signs verifies.
    SigningKey key;
    // Stands still unless a test moves it. Advancing the executor does not change it, which is why
    // a check made after 601 executor seconds still stores 1800000000.
    Updates::WallTime wall{std::chrono::seconds(1'800'000'000)};
    // Build 56 on kernel 6.1.0: an offered 57 is newer, an offered 56 is the same build, and a
    // minimum system of 6.2 is out of reach.
    RunningVersion running{"1.4.1", "56", {6, 1, 0}};
    // The address and byte limit of each transfer, in the order they were started, including those
    // still held.
    std::vector<std::pair<std::string, std::int64_t>> requests;
    // Serves whatever address is asked for, so a test that checks and then downloads has to
    // replace the feed with the package bytes in between.
    std::optional<Bytes> answer;
    // Answers by address, before `answer`; none is `failure`.
    std::map<std::string, std::optional<Bytes>> answers;
    // Why there is no answer.
    std::string failure = "HTTP status 404";
    // Holds transfers of all addresses, where `holding` picks single ones. Clearing it is not
    // enough: `release` must be notified afterwards.
    bool isHeld = false;
    // Addresses whose transfers wait until the test takes them out and notifies `release`.
    std::set<std::string> holding;
    // Read through a callback at the moment the checker asks, so it may change after make().
    bool isMetered = false;
    // The directory is made by the constructor; tests that need a missing or blocked folder remove
    // it again.
    std::filesystem::path downloads = root / "Downloads";
    // Files the checker asked to have opened. Nothing is really opened, so the size of this list
    // counts the requests.
    std::vector<std::filesystem::path> opened;
    // The system release the program is built for.
    std::string packageRelease = "debian13";

    UpdatesFixture() { std::filesystem::create_directory(downloads); }

    // The callbacks capture this fixture and the services refer to its executor and defaults, so
    // the fixture must outlive the checker and stay in place. The release goes into the settings
    // during this call, so packageRelease has to be set before it; the clock, the metered flag and
    // the downloads path are looked up on each call and may be changed later.
    Updates make() {
        return Updates(Updates::Services{
            .executor = executor,
            .defaults = defaults,
            .settings = {.feedAddress = feedAddress,
                         .downloadAddress = std::string(updatesDirectory) + "Cobaltine.deb",
                         .updateKey = key.publicKeyText(),
                         .release = packageRelease},
            .running = running,
            .transfer = [this](
                            std::string address,
                            std::int64_t limit) { return scriptedTransfer(this, address, limit); },
            .isMetered = [this] { return isMetered; },
            .now = [this] { return wall; },
            .downloads = [this] { return downloads; },
            .open = [this](const std::filesystem::path& file) { opened.push_back(file); },
        });
    }

    static constexpr const char* feedAddress = "https://example.test/cobaltine/appcast.xml";

    // The name of this program's release's package of the version and build.
    [[nodiscard]] std::string packageName(std::string_view version, std::string_view build) const {
        // For example, "1.4.2" and "57" give "Cobaltine-1.4.2-57-debian13.deb" while
        // packageRelease is "debian13".
        return "Cobaltine-" + std::string(version) + "-" + std::string(build) + "-" +
               packageRelease + ".deb";
    }
    // A signed feed of these items.
    [[nodiscard]] Bytes feedOf(const std::string& items) const {
        return bytesOf(key.signedFeed(feedDocument(items)));
    }
    // Lets the held transfers of an address go on.
    void letGo(const std::string& address) {
        // The address must leave the set before the notification, or the woken transfer would find
        // itself still held and wait again. A transfer of another address that is woken too
        // rechecks its own hold and goes back to waiting.
        holding.erase(address);
        release.notify();
        executor.runUntilIdle();
    }

    // A signed feed offering one release of the build, with a package of these bytes.
    void offer(std::string_view build, std::string_view version,
               const std::string& package = "package bytes",
               const std::string& name = "Cobaltine-1.4.2-57-debian13.deb") {
        // Replaces the single answer for all addresses. The default name is fixed and does not
        // follow the build or version: offering 56 still points at the package named for 57, which
        // only has to be an acceptable address for debian13.
        answer = bytesOf(key.signedFeed(feedDocument(item(build, version, name, package))));
    }
    // A feed item whose package of these bytes has this name in the download folder.
    [[nodiscard]] std::string item(std::string_view build, std::string_view version,
                                   const std::string& name,
                                   const std::string& package = "package bytes",
                                   const std::string& extra = {}) const {
        // The length and the signature are both derived from the package bytes, so "package bytes"
        // gives length="13" and a signature over those 13 bytes. A later answer with other bytes
        // is therefore refused. The name is pasted in unescaped, which lets tests add a subfolder
        // or a query.
        const std::string enclosure = "<enclosure url=\"" + std::string(updatesDirectory) + name +
                                      "\" length=\"" + std::to_string(package.size()) +
                                      "\" sparkle:edSignature=\"" +
                                      SigningKey::base64(key.sign(package)) + "\"/>";
        // The extra elements become siblings of the enclosure inside the item, which is how a
        // minimum system version gets in.
        return feedItem(build, version, enclosure + extra);
    }

    void run(Task<void> task) {
        // Returns when nothing more can run, which is not the same as the task being finished:
        // with a held transfer it stays suspended, and the test can look at the status in between.
        spawn(executor, std::move(task));
        executor.runUntilIdle();
    }

    [[nodiscard]] std::optional<std::int64_t> last() const {
        // Empty until a check attempt has been stored, so it also tells "no attempt" from "attempt
        // at some time".
        return defaults.integer(Updates::lastKey);
    }
};

Task<Updates::Fetched> scriptedTransfer(UpdatesFixture* f, std::string address,
                                        std::int64_t limit) {
    // Recorded before any waiting, so that held transfers already count in the tests that look for
    // a second request.
    f->requests.emplace_back(address, limit);
    // A loop rather than a single wait, because one notification may concern another address; each
    // wake-up looks at both kinds of hold again.
    while (f->isHeld || f->holding.contains(address)) {
        // The result is dropped because the loop condition alone decides whether to go on.
        const bool woken = co_await f->release.wait({});
        (void)woken;
    }
    // Looked up after the wait, so the answer given is the one scripted at the time of release. An
    // entry without bytes means failure and does not fall through to the common answer.
    if (const auto given = f->answers.find(address); given != f->answers.end()) {
        if (given->second) co_return *given->second;
        co_return std::unexpected(f->failure);
    }
    // Reached only for addresses without an entry of their own.
    if (f->answer) co_return *f->answer;
    co_return std::unexpected(f->failure);
}

// The wait is strict: at exactly 600 seconds a tick still does nothing, at 601 it checks. No last
// time is stored here, so only the time into the run holds the check back.
TEST(Updates, TheFirstAutomaticCheckWaitsTenMinutesIntoTheRun) {
    UpdatesFixture f;
    f.defaults.setBoolean(Updates::automaticKey, true);
    Updates updates = f.make();
    EXPECT_TRUE(updates.isAutomatic());
    f.run(updates.tick());
    f.executor.advance(Seconds{600});
    f.run(updates.tick());
    EXPECT_TRUE(f.requests.empty());
    // A tick that is too early must not store an attempt, or the weekly rule would then put off
    // the first real check.
    EXPECT_FALSE(f.last());
    f.executor.advance(Seconds{1});
    f.run(updates.tick());
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].first, "https://example.test/cobaltine/appcast.xml");
    // The feed is fetched with a fixed limit of its own, unlike a package, whose limit is the
    // length the feed gives.
    EXPECT_EQ(f.requests[0].second, 65536);
    EXPECT_EQ(f.last(), 1'800'000'000);
}

// The distance counts in both directions, so a stored time in the future, as after the clock was
// set back, does not block checks for good.
TEST(Updates, AnAutomaticCheckComesMoreThanAWeekFromTheLastEitherWay) {
    struct Case {
        std::int64_t lastFromNow;
        bool isAutomatic;
        bool checks;
    };
    // The bound is strict: 604800 seconds ago is still too recent, 604801 is due. The smallest
    // 64-bit value is there because subtracting it from the current time would overflow a signed
    // 64-bit integer; it must count as far away. The last case is long overdue but has automatic
    // checks off.
    const std::vector<Case> cases{
        {-6 * updatesDay, true, false},
        {-7 * updatesDay, true, false},
        {-7 * updatesDay - 1, true, true},
        {8 * updatesDay, true, true},
        {std::numeric_limits<std::int64_t>::min(), true, true},
        {-30 * updatesDay, false, false},
    };
    for (const auto& c : cases) {
        UpdatesFixture f;
        f.defaults.setBoolean(Updates::automaticKey, c.isAutomatic);
        const std::int64_t now = 1'800'000'000;
        // The extreme value is stored as it is; adding the current time would move it away from
        // the limit that the case is about.
        f.defaults.setInteger(Updates::lastKey,
                              c.lastFromNow == std::numeric_limits<std::int64_t>::min()
                                  ? c.lastFromNow
                                  : now + c.lastFromNow);
        Updates updates = f.make();
        // One second past the ten-minute wait of a new run, so only the stored time and the
        // setting decide the outcome.
        f.executor.advance(Seconds{601});
        f.run(updates.tick());
        EXPECT_EQ(f.requests.size(), c.checks ? 1u : 0u) << c.lastFromNow;
    }
}

// The first check is caught in its transfer, so the second call meets a check in progress and has
// to return without a request or a status change.
TEST(Updates, AManualCheckDuringACheckChangesAndWritesNothing) {
    UpdatesFixture f;
    Updates updates = f.make();
    // Held only after make(), which works because the transfer reads the flag when it runs.
    f.isHeld = true;
    f.offer("57", "1.4.2");
    f.run(updates.check(true));
    EXPECT_EQ(updates.status().state, UpdateState::checking);
    int changes = 0;
    // Reads the status once to subscribe to it; the counter then shows whether the ignored call
    // touched it, even with an equal value in the end.
    auto tracking = track([&] { (void)updates.status(); }, [&] { ++changes; });
    f.run(updates.check(true));
    EXPECT_EQ(f.requests.size(), 1u);
    // The first check has not stored its time either while its transfer is waiting, so any value
    // here would come from the refused call.
    EXPECT_FALSE(f.last());
    EXPECT_EQ(changes, 0);

    // Cleared before the notification, since the woken transfer tests the flag again.
    f.isHeld = false;
    f.release.notify();
    f.executor.runUntilIdle();
    EXPECT_EQ(updates.status(), Updates::Status::available("1.4.2"));
    EXPECT_EQ(updates.version(), "1.4.2");
    ASSERT_TRUE(updates.found());
    EXPECT_EQ(updates.found()->build, 57);
}

// A feed that offers only the running build is a good answer, not a failure, so it withdraws the
// earlier find. Only the status depends on who asked: a manual check reports "up to date", an
// automatic one goes back to idle.
TEST(Updates, TheRunningBuildOfferedClearsWhatWasFound) {
    for (const bool manual : {true, false}) {
        UpdatesFixture f;
        Updates updates = f.make();
        f.offer("57", "1.4.2");
        f.run(updates.check(true));
        ASSERT_TRUE(updates.found());
        f.offer("56", "1.4.1");
        f.run(updates.check(manual));
        EXPECT_EQ(updates.status().state, manual ? UpdateState::upToDate : UpdateState::idle);
        EXPECT_FALSE(updates.found());
        EXPECT_FALSE(updates.version());
    }
}

// A feed that cannot be used says nothing about the release found earlier, so that release stays
// available for download in both kinds of check.
TEST(Updates, AFailedCheckKeepsWhatWasFound) {
    UpdatesFixture f;
    Updates updates = f.make();
    f.offer("57", "1.4.2");
    f.run(updates.check(true));
    const auto found = updates.found();

    // An automatic check without a release leaves the status it found; a manual one fails.
    f.answer = bytesOf("not a feed");
    // One hour adds 3600 seconds, giving the 1800003600 expected below. Without the move, a stored
    // attempt could not be told from that of the first check.
    f.wall += std::chrono::hours(1);
    f.run(updates.check(false));
    EXPECT_EQ(updates.status(), Updates::Status::available("1.4.2"));
    EXPECT_EQ(updates.found(), found);
    EXPECT_EQ(updates.version(), "1.4.2");
    EXPECT_EQ(f.last(), 1'800'003'600) << "the attempt is stored";

    // With no answer at all the transfer reports its failure text, so this check fails in fetching
    // where the previous one failed on the content.
    f.answer.reset();
    f.run(updates.check(true));
    // The manual check overwrites the "available" status while the found release itself stays.
    EXPECT_EQ(updates.status().state, UpdateState::failed);
    EXPECT_EQ(updates.found(), found);
}

// With nothing to compare 57 against, the check ends as up to date and does not count as failed.
TEST(Updates, WithoutABuildNumberNoReleaseIsNewer) {
    UpdatesFixture f;
    f.running.build.reset();
    Updates updates = f.make();
    f.offer("57", "1.4.2");
    f.run(updates.check(true));
    EXPECT_EQ(updates.status().state, UpdateState::upToDate);
    EXPECT_FALSE(updates.found());
}

// The item asks for 6.2 and the fixture runs 6.1.0. It is a proper package of this release, so the
// result is "up to date", unlike a feed with no package for the release, which fails.
TEST(Updates, AReleaseForANewerKernelIsNotOffered) {
    UpdatesFixture f;
    Updates updates = f.make();
    f.answer = bytesOf(f.key.signedFeed(
        feedDocument(f.item("57", "1.4.2", "Cobaltine-1.4.2-57-debian13.deb", "package bytes",
                            "<sparkle:minimumSystemVersion>6.2</sparkle:minimumSystemVersion>"))));
    f.run(updates.check(true));
    EXPECT_EQ(updates.status().state, UpdateState::upToDate);
}

// Without a usable key or a feed address a check fails before any request, and says why.
TEST(Updates, AWrongUpdateKeyOrNoFeedFailsWithoutARequest) {
    // The release is set in both cases, because a program without one makes no check and would log
    // nothing.
    struct Case {
        std::string key;
        std::string feed;
        std::string logged;
    };
    // "AAAA" is valid base64 but decodes to 3 bytes, so the case covers the length of the key and
    // not its alphabet. The second case has a usable key, which leaves the missing address as the
    // only cause.
    const std::vector<Case> cases{
        {"AAAA", "https://example.test/feed",
         "update check failed: the update key is not the base64 text of a 32-byte key"},
        {SigningKey().publicKeyText(), "", "update check failed: no feed address"},
    };
    for (const auto& c : cases) {
        UpdatesFixture f;
        // The transfer and the other callbacks are left null: reaching a request would have
        // nothing to call. Only the clock is given, because the failed attempt is still stored.
        Updates updates(Updates::Services{.executor = f.executor,
                                          .defaults = f.defaults,
                                          .settings = {.feedAddress = c.feed,
                                                       .downloadAddress = "",
                                                       .updateKey = c.key,
                                                       .release = "debian12"},
                                          .running = f.running,
                                          .transfer = nullptr,
                                          .isMetered = nullptr,
                                          .now = [&f] { return f.wall; },
                                          .downloads = nullptr,
                                          .open = nullptr});
        LogCapture log;
        f.run(updates.check(true));
        EXPECT_EQ(updates.status().state, UpdateState::failed) << c.logged;
        // A failure before any request counts as an attempt too, so automatic checks do not retry
        // it on each tick.
        EXPECT_TRUE(f.last()) << c.logged;
        EXPECT_EQ(log.messages("updates"), std::vector<std::string>{c.logged});
    }
}

// The setting starts out unset and reads as off. Assigning off must therefore store an explicit
// false while observers see no change.
TEST(Updates, AssigningAutomaticWritesEveryTimeButNotifiesOnlyAChange) {
    UpdatesFixture f;
    Updates updates = f.make();
    int changes = 0;
    auto tracking = track([&] { (void)updates.isAutomatic(); }, [&] { ++changes; });
    updates.setAutomatic(false);
    // Compares with an optional, so an unset value would not pass as false.
    EXPECT_EQ(f.defaults.boolean(Updates::automaticKey), false);
    EXPECT_EQ(changes, 0);
    updates.setAutomatic(true);
    EXPECT_EQ(changes, 1);
    // A second checker on the same defaults picks up the value, which shows that it was stored and
    // not just kept in memory.
    EXPECT_TRUE(f.make().isAutomatic());
}

// The automatic check ends without a request and leaves the status idle; the manual one on the
// same network goes through, since the user asked for it.
TEST(Updates, AMeteredNetworkSkipsOnlyAutomaticFetches) {
    UpdatesFixture f;
    f.isMetered = true;
    Updates updates = f.make();
    f.offer("57", "1.4.2");
    f.run(updates.check(false));
    EXPECT_TRUE(f.requests.empty());
    EXPECT_EQ(updates.status().state, UpdateState::idle);
    f.run(updates.check(true));
    EXPECT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(updates.status().state, UpdateState::available);
}

TEST(UpdatesDownload, NoReleaseFoundChangesNothing) {
    UpdatesFixture f;
    Updates updates = f.make();
    f.run(updates.download());
    EXPECT_EQ(updates.status().state, UpdateState::idle);
    EXPECT_TRUE(f.requests.empty());
}

// Follows the whole good path: the check finds the release, the download fetches its address,
// verifies the bytes, replaces an older file of the same name and opens the result.
TEST(UpdatesDownload, AVerifiedPackageIsSavedAndOpenedOnce) {
    UpdatesFixture f;
    Updates updates = f.make();
    f.offer("57", "1.4.2", "the package");
    f.run(updates.check(true));
    const auto saved = f.downloads / "Cobaltine-1.4.2-57-debian13.deb";
    {
        // The inner scope closes the stream, so the old content is on disk before the download
        // starts. It is longer than the new package, 17 bytes against 11, so a file that was
        // overwritten without being truncated would show a leftover tail.
        std::ofstream existing(saved);
        existing << "an older download";
    }
    // The same answer slot served the feed a moment ago; from here it stands for the package, and
    // must equal the signed bytes.
    f.answer = bytesOf("the package");
    f.run(updates.download());
    EXPECT_EQ(updates.status().state, UpdateState::downloaded);
    ASSERT_EQ(f.requests.size(), 2u);
    EXPECT_EQ(f.requests[1].first,
              std::string(updatesDirectory) + "Cobaltine-1.4.2-57-debian13.deb");
    // The limit is the length from the feed: "the package" has 11 bytes.
    EXPECT_EQ(f.requests[1].second, 11);
    std::ifstream file(saved);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "the package");
    EXPECT_EQ(f.opened, std::vector<std::filesystem::path>{saved});
    // Neither outcome clears the release: it can be downloaded again.
    EXPECT_TRUE(updates.found());
    EXPECT_EQ(updates.version(), "1.4.2");
}

// Each failure of a download writes and opens nothing, and logs one line naming its cause.
TEST(UpdatesDownload, EveryFailureWritesAndOpensNothingAndLogsItsCause) {
    // Has no capture-free use in the saving case below: the lambda there copies this pointer to
    // put a folder at the package's path.
    constexpr const char* name = "Cobaltine-1.4.2-57-debian13.deb";
    // The body left out makes the transfer fail. `requests` tells whether the download gets as far
    // as the network, and `logged` is only the start of the expected line.
    struct Case {
        const char* name;
        std::optional<std::string> body;
        bool requests;
        std::string logged;
        std::function<void(UpdatesFixture&)> arrange = nullptr;
    };
    const std::string address = std::string(updatesDirectory) + name;
    // "packag" has 6 of the 7 signed bytes and is caught by its size, while "pockage" has the
    // right size and only the signature can refuse it. A missing downloads folder is noticed
    // before the request, so nothing is fetched in vain; a folder lying at the package's own path
    // shows up only when saving, after the request.
    const std::vector<Case> cases{
        {"no answer", std::nullopt, true,
         "update download failed: fetching " + address + " failed: HTTP status 404"},
        {"one byte short", "packag", true,
         "update download failed: the package " + address +
             " is refused: 6 bytes where the feed gives 7"},
        {"another body", "pockage", true,
         "update download failed: the package " + address +
             " is refused: its signature does not verify with the update key"},
        {"no Downloads folder", "package", false,
         "update download failed: no Downloads folder to save in",
         [](UpdatesFixture& f) { std::filesystem::remove(f.downloads); }},
        {"a file in the Downloads folder's place", "package", false,
         "update download failed: no Downloads folder to save in",
         [](UpdatesFixture& f) {
             // The empty directory has to go first, since a file cannot be created at its path.
             // The temporary stream closes at the end of the statement.
             std::filesystem::remove(f.downloads);
             std::ofstream(f.downloads) << "x";
         }},
        {"a folder in the package's place", "package", true, "update download failed: saving ",
         [name](UpdatesFixture& f) { std::filesystem::create_directory(f.downloads / name); }},
    };
    for (const auto& c : cases) {
        UpdatesFixture f;
        Updates updates = f.make();
        f.offer("57", "1.4.2", "package", name);
        f.run(updates.check(true));
        ASSERT_TRUE(updates.found()) << c.name;
        // Runs after the check and before the download, so the obstacle cannot disturb finding the
        // release.
        if (c.arrange) c.arrange(f);
        f.answer = c.body ? std::optional<Bytes>(bytesOf(*c.body)) : std::nullopt;
        LogCapture log;
        f.run(updates.download());
        EXPECT_EQ(updates.status().state, UpdateState::downloadFailed) << c.name;
        // The first request is the feed; a second one is the package.
        EXPECT_EQ(f.requests.size(), c.requests ? 2u : 1u) << c.name;
        EXPECT_TRUE(f.opened.empty()) << c.name;
        // With a folder at the package's path, that folder must stay empty; otherwise the
        // downloads folder must, which also rules out a partly written file. When downloads is
        // missing or is a file, there is nothing to list.
        if (std::filesystem::is_directory(f.downloads / name)) {
            EXPECT_TRUE(std::filesystem::is_empty(f.downloads / name)) << c.name;
        } else if (std::filesystem::is_directory(f.downloads)) {
            EXPECT_TRUE(std::filesystem::is_empty(f.downloads)) << c.name;
        }
        const auto lines = log.messages("updates");
        // Stops the test here on a mismatch, because the next statement takes the first line.
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // Compares the beginning only, since the message about saving goes on with details that
        // the case does not spell out.
        EXPECT_TRUE(lines[0].starts_with(c.logged)) << c.name << ": " << lines[0];
    }
}

// The check chooses the newest item that this program would download: its release's package in
// the download folder, whose minimum system the running kernel meets. Another release's item, one
// without a release, or one elsewhere is never announced, whatever its build.
TEST(Updates, OnlyAnItemThisProgramWouldDownloadIsAnnounced) {
    // The texts go into the feed as they stand; an empty minimum system leaves the element out.
    struct Item {
        std::string build;
        std::string name;  // "<own>" and "<other>" stand for the releases
        std::string minimumSystem = {};
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::optional<std::string> found;  // its package's name
        UpdateState state;
    };
    const std::string own = "Cobaltine-1.4.2-57-<own>.deb";
    // Two endings without a find are kept apart. If no item is a package for this release in the
    // download folder, the check fails; if there is one but it is the running build, the program
    // is up to date even when another release has a newer build. The paired cases with equal
    // builds run in both orders, so the choice cannot rest on the position in the feed.
    const std::vector<Case> cases{
        {"another release's newest",
         {{"58", "Cobaltine-1.4.3-58-<other>.deb"}, {"57", own}},
         own,
         UpdateState::available},
        {"one without a release newest",
         {{"57", own}, {"58", "Cobaltine-1.4.3-58.deb"}},
         own,
         UpdateState::available},
        {"both releases' of one build, the other's first",
         {{"57", "Cobaltine-1.4.2-57-<other>.deb"}, {"57", own}},
         own,
         UpdateState::available},
        {"both releases' of one build, its own first",
         {{"57", own}, {"57", "Cobaltine-1.4.2-57-<other>.deb"}},
         own,
         UpdateState::available},
        {"a newer own one for a newer kernel",
         {{"57", own}, {"58", "Cobaltine-1.4.3-58-<own>.deb", "6.2"}},
         own,
         UpdateState::available},
        {"only another release's",
         {{"58", "Cobaltine-1.4.3-58-<other>.deb"}},
         std::nullopt,
         UpdateState::failed},
        {"only one without a release",
         {{"58", "Cobaltine-1.4.3-58.deb"}},
         std::nullopt,
         UpdateState::failed},
        {"only in a subfolder",
         {{"58", "sub/Cobaltine-1.4.3-58-<own>.deb"}},
         std::nullopt,
         UpdateState::failed},
        {"only with a query",
         {{"58", "Cobaltine-1.4.3-58-<own>.deb?x"}},
         std::nullopt,
         UpdateState::failed},
        {"only another file name",
         {{"58", "Cobaltine-1.4.3-58-<own>.dmg"}},
         std::nullopt,
         UpdateState::failed},
        {"the own one is the running build, another release's newer",
         {{"56", "Cobaltine-1.4.1-56-<own>.deb"}, {"58", "Cobaltine-1.4.3-58-<other>.deb"}},
         std::nullopt,
         UpdateState::upToDate},
    };
    // Each release's program, the other release's items beside its own.
    for (const auto& [release, other] :
         {std::pair<std::string, std::string>{"debian13", "debian12"}, {"debian12", "debian13"}}) {
        // Works on its own copy of the name and replaces each mark once, which is enough because a
        // name carries at most one. For the debian12 program "<own>" becomes debian12 and
        // "<other>" debian13.
        const auto named = [&](std::string name) {
            for (const auto& [mark, text] :
                 {std::pair<std::string, std::string>{"<own>", release}, {"<other>", other}})
                if (const auto at = name.find(mark); at != std::string::npos)
                    name.replace(at, mark.size(), text);
            return name;
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(release + " program: " + c.name);
            UpdatesFixture f;
            // Set before make(), which copies it into the settings.
            f.packageRelease = release;
            Updates updates = f.make();
            // Items are joined in the order of the case, which the cases about two packages of one
            // build depend on.
            std::string items;
            for (const auto& item : c.items) {
                const std::string minimum = item.minimumSystem.empty()
                                                ? std::string()
                                                : "<sparkle:minimumSystemVersion>" +
                                                      item.minimumSystem +
                                                      "</sparkle:minimumSystemVersion>";
                items += f.item(item.build, item.build == "57" ? "1.4.2" : "1.4.3",
                                named(item.name), "package bytes", minimum);
            }
            f.answer = bytesOf(f.key.signedFeed(feedDocument(items)));
            f.run(updates.check(true));
            EXPECT_EQ(updates.status().state, c.state);
            // Ends the test when one side is empty, since the found release is dereferenced below.
            ASSERT_EQ(updates.found().has_value(), c.found.has_value());
            if (c.found) {
                // The address tells the two releases' packages apart; both carry build 57 and
                // version 1.4.2, so the version alone would not.
                EXPECT_EQ(updates.found()->download,
                          std::string(updatesDirectory) + named(*c.found));
                EXPECT_EQ(updates.version(), "1.4.2");
            }
        }
    }
}

// An item of this program's release at its package address is still skipped when its download
// could not succeed: no length above 0, a length over the package limit, or no 64-byte signature.
// The check announces the older item it could download instead, or fails without one, and logs
// the skipped item once.
TEST(Updates, AnItemItCouldNotDownloadIsSkippedAndLogged) {
    // One item of build 58 is malformed in one respect per case, with everything else valid, so
    // each logged reason has a single cause.
    struct Case {
        const char* name;
        // The enclosure's attributes after its address; "<signature>" is a valid one.
        std::string attributes;
        std::optional<std::string> skippedFor;  // none: announced
    };
    const std::string valid = "sparkle:edSignature=\"<signature>\"";
    // Taken from the checker's own constant, so the cases at the limit and one above follow it
    // when it changes.
    const std::string limit = std::to_string(Updates::packageLimit);
    const std::string overLimit = std::to_string(Updates::packageLimit + 1);
    // Filler bytes of the wanted count. Sizes 63 and 65 enclose the accepted 64 from both sides,
    // and both are proper base64, so only the decoded size is wrong.
    const auto signatureOf = [](std::size_t size) {
        return "sparkle:edSignature=\"" + SigningKey::base64(Bytes(size, 7)) + "\"";
    };
    // "13a" starts with a usable number and must still be refused as a whole. The last case sits
    // exactly on the limit and is accepted; its length does not fit the 13 signed bytes, which
    // goes unnoticed here because a check does not fetch the package.
    const std::vector<Case> cases{
        {"no length", valid, "it gives no length above 0"},
        {"a length of 0", "length=\"0\" " + valid, "it gives no length above 0"},
        {"a negative length", "length=\"-13\" " + valid, "it gives no length above 0"},
        {"a length that is no number", "length=\"13a\" " + valid, "it gives no length above 0"},
        {"a length over the package limit", "length=\"" + overLimit + "\" " + valid,
         "its length of " + overLimit + " bytes is over the limit of " + limit},
        {"no signature", "length=\"13\"", "it gives no 64-byte signature"},
        {"a 63-byte signature", "length=\"13\" " + signatureOf(63),
         "it gives no 64-byte signature"},
        {"a 65-byte signature", "length=\"13\" " + signatureOf(65),
         "it gives no 64-byte signature"},
        {"a signature that is no base64", "length=\"13\" sparkle:edSignature=\"*not base64*\"",
         "it gives no 64-byte signature"},
        {"a length at the package limit", "length=\"" + limit + "\" " + valid, std::nullopt},
    };
    for (const std::string& release : std::vector<std::string>{"debian13", "debian12"}) {
        for (const auto& c : cases) {
            // Beside an older item it could download, and alone.
            for (const bool alone : {false, true}) {
                SCOPED_TRACE(release + " program: " + c.name + (alone ? ", alone" : ""));
                UpdatesFixture f;
                f.packageRelease = release;
                Updates updates = f.make();
                std::string attributes = c.attributes;
                // The mark is filled in here because each fixture has its own key, which does not
                // exist yet when the table is built. The 11 is the length of "<signature>".
                if (const auto at = attributes.find("<signature>"); at != std::string::npos)
                    attributes.replace(
                        at, 11, SigningKey::base64(f.key.sign(std::string("package bytes"))));
                const std::string address =
                    std::string(updatesDirectory) + f.packageName("1.4.3", "58");
                const std::string newest = feedItem(
                    "58", "1.4.3", "<enclosure url=\"" + address + "\" " + attributes + "/>");
                const std::string older =
                    alone ? std::string() : f.item("57", "1.4.2", f.packageName("1.4.2", "57"));
                f.answer = f.feedOf(older + newest);
                LogCapture log;
                f.run(updates.check(true));
                // Built in the order the checker logs: the skipped item first, then the failure of
                // the check if no other item is left.
                std::vector<std::string> logged;
                if (c.skippedFor)
                    logged.push_back("update check skipped the item of build 58 at " + address +
                                     ": " + *c.skippedFor);
                if (!c.skippedFor) {
                    EXPECT_EQ(updates.status(), Updates::Status::available("1.4.3"));
                    // Falls back to an empty update when nothing was found, so a wrong result
                    // shows up as a failed comparison and not as a read of an empty optional.
                    EXPECT_EQ(updates.found().value_or(AppUpdate{}).build, 58);
                } else if (!alone) {
                    EXPECT_EQ(updates.status(), Updates::Status::available("1.4.2"));
                    EXPECT_EQ(updates.found().value_or(AppUpdate{}).build, 57);
                } else {
                    EXPECT_EQ(updates.status().state, UpdateState::failed);
                    EXPECT_FALSE(updates.found());
                    logged.push_back("update check failed: the feed " +
                                     std::string(UpdatesFixture::feedAddress) +
                                     " lists no package for " + release + " in " +
                                     updatesDirectory);
                }
                EXPECT_EQ(log.messages("updates"), logged);
            }
        }
    }
}

// A check and a download that overlap share the status, and neither undoes the other: while the
// download runs the status is "downloading" and a second download is refused; a check that met
// the download, successful or failed, manual or automatic, leaves the download's outcome, and
// never shows "available" over it. A check after the download ended ends as if alone. Each
// interleaving, on each release's program.
TEST(Updates, ACheckAndADownloadThatOverlapNeitherUndoesTheOther) {
    // The two download steps make the same call. They differ in what is expected: the second comes
    // while the first is running and must have no effect.
    enum class Step { startDownload, startCheck, downloadAgain, endDownload, endCheck };
    // The status after a step: `outcome` stands for the download's, `alone` for what the check
    // ends in by itself.
    enum class Shown { checking, downloading, outcome, alone };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, Shown>> steps;
    };
    using enum Step;
    // In the second case the download ends while the check is still waiting, so the status turns
    // to "checking" and the outcome is held back; when the check ends, the outcome appears, even
    // if the check found 1.4.3. Only in the last case has the download ended before the check
    // began, so the check's own result is shown.
    const std::vector<Case> cases{
        {"a check inside a download",
         {{startDownload, Shown::downloading},
          {startCheck, Shown::downloading},
          {downloadAgain, Shown::downloading},
          {endCheck, Shown::downloading},
          {endDownload, Shown::outcome}}},
        {"a check starting during a download and ending after it",
         {{startDownload, Shown::downloading},
          {startCheck, Shown::downloading},
          {endDownload, Shown::checking},
          {endCheck, Shown::outcome}}},
        {"a download starting during a check and ending after it",
         {{startCheck, Shown::checking},
          {startDownload, Shown::downloading},
          {endCheck, Shown::downloading},
          {downloadAgain, Shown::downloading},
          {endDownload, Shown::outcome}}},
        {"a download inside a check",
         {{startCheck, Shown::checking},
          {startDownload, Shown::downloading},
          {endDownload, Shown::checking},
          {endCheck, Shown::outcome}}},
        {"a check after the download",
         {{startDownload, Shown::downloading},
          {endDownload, Shown::outcome},
          {startCheck, Shown::checking},
          {endCheck, Shown::alone}}},
    };
    // Two releases, five interleavings and three yes-or-no choices give 80 runs, each on a fresh
    // fixture so that no status carries over.
    for (const std::string& release : std::vector<std::string>{"debian13", "debian12"}) {
        for (const auto& c : cases) {
            for (const bool manual : {true, false}) {
                for (const bool checkSucceeds : {true, false}) {
                    for (const bool downloadSucceeds : {true, false}) {
                        SCOPED_TRACE(release + " program, " + c.name + ": " +
                                     (manual ? "manual" : "automatic") + " check " +
                                     (checkSucceeds ? "succeeds" : "fails") + ", download " +
                                     (downloadSucceeds ? "succeeds" : "fails"));
                        UpdatesFixture f;
                        f.packageRelease = release;
                        Updates updates = f.make();
                        const std::string feed = UpdatesFixture::feedAddress;
                        const std::string package =
                            std::string(updatesDirectory) + f.packageName("1.4.2", "57");
                        // Scripted by address because the feed and the package are under way at
                        // the same time, which the single common answer could not serve.
                        f.answers[feed] =
                            f.feedOf(f.item("57", "1.4.2", f.packageName("1.4.2", "57")));
                        // Runs before anything is held, to give the later download a release to
                        // fetch.
                        f.run(updates.check(true));
                        ASSERT_EQ(updates.status(), Updates::Status::available("1.4.2"));

                        // The check meanwhile finds a newer release, or fails.
                        f.answers[feed] = checkSucceeds
                                              ? std::optional<Bytes>(f.feedOf(f.item(
                                                    "58", "1.4.3", f.packageName("1.4.3", "58"))))
                                              : std::nullopt;
                        // "another body" has 12 bytes where the feed promised 13, so this download
                        // is refused.
                        f.answers[package] =
                            bytesOf(downloadSucceeds ? "package bytes" : "another body");
                        // From here both transfers stop until their end step lets them go, which
                        // is what puts the steps in a fixed order.
                        f.holding = {feed, package};
                        const Updates::Status outcome =
                            Updates::Status::of(downloadSucceeds ? UpdateState::downloaded
                                                                 : UpdateState::downloadFailed);
                        // A failed automatic check leaves the status that stood before it. In the
                        // case that uses this value, that is the outcome of the finished download.
                        const Updates::Status alone =
                            checkSucceeds ? Updates::Status::available("1.4.3")
                            : manual      ? Updates::Status::of(UpdateState::failed)
                                          : outcome;
                        for (const auto& [step, shown] : c.steps) {
                            switch (step) {
                                case startDownload:
                                case downloadAgain:
                                    f.run(updates.download());
                                    break;
                                case startCheck:
                                    // letGo takes the address out, so a check started after an
                                    // earlier end would have to be held again. In the cases listed
                                    // the feed is still held from the setup, and inserting it
                                    // changes nothing.
                                    f.holding.insert(feed);
                                    f.run(updates.check(manual));
                                    break;
                                case endDownload:
                                    // Only the package is let go; a waiting feed transfer stays
                                    // where it is.
                                    f.letGo(package);
                                    break;
                                case endCheck:
                                    f.letGo(feed);
                                    break;
                            }
                            switch (shown) {
                                case Shown::checking:
                                    EXPECT_EQ(updates.status().state, UpdateState::checking);
                                    break;
                                case Shown::downloading:
                                    EXPECT_EQ(updates.status().state, UpdateState::downloading);
                                    break;
                                case Shown::outcome:
                                    EXPECT_EQ(updates.status(), outcome);
                                    break;
                                case Shown::alone:
                                    EXPECT_EQ(updates.status(), alone);
                                    break;
                            }
                        }
                        // One download of the release found first, whatever the check found.
                        std::size_t fetched = 0;
                        for (const auto& request : f.requests)
                            fetched += request.first == package ? 1 : 0;
                        EXPECT_EQ(fetched, 1u);
                        EXPECT_EQ(f.opened.size(), downloadSucceeds ? 1u : 0u);
                        // The release found is kept apart from the status: a successful check
                        // replaces it with 1.4.3 even when the status goes on showing the
                        // download, and a failed one keeps 1.4.2.
                        EXPECT_EQ(updates.version(), checkSucceeds ? "1.4.3" : "1.4.2");
                        EXPECT_EQ(updates.found().value_or(AppUpdate{}).build,
                                  checkSucceeds ? 58 : 57);
                    }
                }
            }
        }
    }
}

// A feed of both releases' packages of one build, the other release's first: this program
// announces the version and downloads its own release's package.
TEST(UpdatesDownload, AFeedOfBothReleasesDownloadsThisReleasesPackage) {
    UpdatesFixture f;
    Updates updates = f.make();
    // Both packages are 11 bytes long, so taking the wrong item would not show in the length; its
    // signature would not fit the body answered below.
    f.answer = bytesOf(f.key.signedFeed(
        feedDocument(f.item("57", "1.4.2", "Cobaltine-1.4.2-57-debian12.deb", "debian 12's") +
                     f.item("57", "1.4.2", "Cobaltine-1.4.2-57-debian13.deb", "debian 13's"))));
    f.run(updates.check(true));
    ASSERT_EQ(updates.status(), Updates::Status::available("1.4.2"));
    f.answer = bytesOf("debian 13's");
    f.run(updates.download());
    EXPECT_EQ(updates.status().state, UpdateState::downloaded);
    ASSERT_EQ(f.requests.size(), 2u);
    EXPECT_EQ(f.requests[1].first,
              std::string(updatesDirectory) + "Cobaltine-1.4.2-57-debian13.deb");
    EXPECT_EQ(f.opened,
              std::vector<std::filesystem::path>{f.downloads / "Cobaltine-1.4.2-57-debian13.deb"});
}

// A program built outside a package gets its updates with the packages: it checks nothing,
// neither by itself nor when asked, and writes nothing.
TEST(Updates, AProgramWithoutAReleaseMakesNoCheck) {
    UpdatesFixture f;
    // Must be empty before make(), because the checker gets its release there.
    f.packageRelease = "";
    f.defaults.setBoolean(Updates::automaticKey, true);
    Updates updates = f.make();
    EXPECT_FALSE(updates.isPackaged());
    f.offer("57", "1.4.2", "package bytes", "Cobaltine-1.4.2-57.deb");
    // The run is past its first ten minutes, automatic checks are on and no earlier check is
    // stored, so the tick below would be due if the program had a release.
    f.executor.advance(Seconds{601});
    LogCapture log;
    f.run(updates.tick());
    f.run(updates.check(true));
    f.run(updates.check(false));
    f.run(updates.download());
    EXPECT_TRUE(f.requests.empty());
    EXPECT_EQ(updates.status().state, UpdateState::idle);
    EXPECT_FALSE(updates.found());
    // Differs from a failed check, which does store its attempt.
    EXPECT_FALSE(f.last());
    EXPECT_TRUE(log.messages("updates").empty());
}

// Each failed check logs one line naming its cause, after a line for each item it skipped; the
// user sees "failed" as before.
TEST(Updates, EachFailedCheckLogsItsCause) {
    // Has to match the address the fixture puts into the settings, since the log lines quote it.
    const std::string feed = "https://example.test/cobaltine/appcast.xml";
    struct Case {
        const char* name;
        std::function<void(UpdatesFixture&)> arrange;
        std::vector<std::string> logged;
    };
    // The cases go through the stages of a check in turn: fetching, finding the signature block,
    // verifying it, parsing the XML and choosing an item. Each one passes the stages before its
    // own, as with the malformed XML, which is signed with the right key so that only parsing can
    // refuse it.
    const std::vector<Case> cases{
        {"no answer",
         [](UpdatesFixture& f) { f.answer.reset(); },
         {"update check failed: fetching " + feed + " failed: HTTP status 404"}},
        {"a network error",
         [](UpdatesFixture& f) {
             // Both are needed: the text is used only when there is no answer, and it has to come
             // out unchanged in the log line.
             f.answer.reset();
             f.failure = "network error: Connection refused";
         },
         {"update check failed: fetching " + feed + " failed: network error: Connection refused"}},
        {"no signature block",
         [](UpdatesFixture& f) { f.answer = bytesOf(feedDocument(feedItem("57", "1.4.2"))); },
         {"update check failed: the feed " + feed + " is refused: it has no signature block"}},
        {"another key's signature",
         [](UpdatesFixture& f) {
             // The feed does carry a signature block, but the checker was given the public key of
             // the fixture and not of this one.
             SigningKey other;
             f.answer = bytesOf(other.signedFeed(feedDocument(feedItem("57", "1.4.2"))));
         },
         {"update check failed: the feed " + feed +
          " is refused: its signature does not verify with the update key"}},
        {"signed XML that is not well-formed",
         [](UpdatesFixture& f) { f.answer = bytesOf(f.key.signedFeed("<rss><item></rss>")); },
         {"update check failed: the feed " + feed + " is refused: its XML is not well-formed"}},
        {"no package for this release",
         [](UpdatesFixture& f) {
             // The item is signed and complete; its name for debian12 is all that keeps the
             // debian13 program from taking it.
             f.offer("57", "1.4.2", "package bytes", "Cobaltine-1.4.2-57-debian12.deb");
         },
         {"update check skipped the item of build 57 at " + std::string(updatesDirectory) +
              "Cobaltine-1.4.2-57-debian12.deb: it is not a package for debian13 in " +
              updatesDirectory,
          "update check failed: the feed " + feed + " lists no package for debian13 in " +
              updatesDirectory}},
    };
    for (const auto& c : cases) {
        UpdatesFixture f;
        Updates updates = f.make();
        c.arrange(f);
        LogCapture log;
        f.run(updates.check(true));
        EXPECT_EQ(updates.status().state, UpdateState::failed) << c.name;
        // Compares the whole list, so an additional line or a different order fails too.
        EXPECT_EQ(log.messages("updates"), c.logged) << c.name;
    }
}

// A release without a length could not be downloaded: it is never announced, so the download
// has nothing to fetch.
TEST(UpdatesDownload, AReleaseWithoutALengthIsNeitherAnnouncedNorFetched) {
    UpdatesFixture f;
    Updates updates = f.make();
    // The address and the signature are in order and only the length is left out, so nothing else
    // can be the reason for the refusal.
    f.answer = bytesOf(f.key.signedFeed(
        feedDocument(feedItem("57", "1.4.2",
                              "<enclosure url=\"" + std::string(updatesDirectory) +
                                  "Cobaltine-1.4.2-57-debian13.deb\" "
                                  "sparkle:edSignature=\"" +
                                  SigningKey::base64(f.key.sign(std::string("p"))) + "\"/>"))));
    f.run(updates.check(true));
    EXPECT_EQ(updates.status().state, UpdateState::failed);
    EXPECT_FALSE(updates.found());
    f.answer = bytesOf("p");
    f.run(updates.download());
    // The status is still that of the failed check. The download had no release to work on and
    // returned without setting "download failed".
    EXPECT_EQ(updates.status().state, UpdateState::failed);
    // The one request is the feed.
    EXPECT_EQ(f.requests.size(), 1u);
}

TEST(UpdatesDownload, ASecondCallDuringADownloadIsIgnored) {
    UpdatesFixture f;
    Updates updates = f.make();
    f.offer("57", "1.4.2", "package");
    f.run(updates.check(true));
    // Set after the check, which would otherwise be held as well and leave nothing to download.
    f.isHeld = true;
    f.answer = bytesOf("package");
    f.run(updates.download());
    f.run(updates.download());
    EXPECT_EQ(updates.status().state, UpdateState::downloading);
    // The feed and one package; the refused second call adds none.
    EXPECT_EQ(f.requests.size(), 2u);
    // The flag goes first and the notification second, so that the waiting transfer leaves its
    // loop.
    f.isHeld = false;
    f.release.notify();
    f.executor.runUntilIdle();
    EXPECT_EQ(updates.status().state, UpdateState::downloaded);
    EXPECT_EQ(f.opened.size(), 1u);
}

// Each system release reads a feed of its own, beside the others; a program built outside a
// package reads the feed without a release. The rest of the settings is the same for all.
TEST(UpdateSettings, EachReleaseReadsItsOwnFeed) {
    const auto none = UpdateSettings::forRelease("");
    const auto debian12 = UpdateSettings::forRelease("debian12");
    const auto debian13 = UpdateSettings::forRelease("debian13");
    EXPECT_EQ(none.feedAddress, "");
    EXPECT_EQ(debian12.feedAddress, "https://cobaltine.org/cobaltine/appcast-debian12.xml");
    EXPECT_EQ(debian13.feedAddress, "https://cobaltine.org/cobaltine/appcast-debian13.xml");
    EXPECT_EQ(none.release, "");
    EXPECT_EQ(debian12.release, "debian12");
    EXPECT_EQ(debian13.release, "debian13");
    // Compared with the settings without a release, so a value that differed for one system would
    // show here.
    for (const auto* settings : {&debian12, &debian13}) {
        EXPECT_EQ(settings->downloadAddress, none.downloadAddress);
        EXPECT_EQ(settings->updateKey, none.updateKey);
    }
    EXPECT_EQ(none.downloadAddress, "https://cobaltine.org/cobaltine/descargas/Cobaltine.deb");
    // Text that does not decode falls back to an empty value of size 0, so this covers the
    // encoding of the key as well as its length.
    EXPECT_EQ(AppUpdate::decodeBase64(none.updateKey).value_or(Bytes{}).size(), AppUpdate::keySize);
}

// The program's own settings are those of the release its build was configured for. The test
// build is configured without one, as a build outside a package is: it has no feed and checks
// nothing.
TEST(UpdateSettings, TheBuiltInSettingsAreThoseOfTheBuildsRelease) {
    EXPECT_EQ(UpdateSettings::builtIn(), UpdateSettings::forRelease(PackageRelease::name));
    // Holds only in a tree configured without a release; running these tests in a tree configured
    // for one would fail here.
    EXPECT_EQ(PackageRelease::name, "");
    const auto settings = UpdateSettings::builtIn();
    EXPECT_EQ(settings.feedAddress, "");
    EXPECT_EQ(settings.release, "");
}

// The release comes from the build: configuring the tree with COBALTINE_PACKAGE_RELEASE (as
// scripts/package does) writes it into the program's sources, and a malformed one stops there.
TEST(UpdateSettings, TheConfiguredReleaseIsCompiledIn) {
    const QString root = qEnvironmentVariable("COBALTINE_SOURCE_ROOT");
    // The test needs the source tree to configure it, so it is skipped where the environment does
    // not name one.
    if (root.isEmpty()) GTEST_SKIP() << "COBALTINE_SOURCE_ROOT names no checkout";
    const QString cmake = QStandardPaths::findExecutable("cmake");
    ASSERT_FALSE(cmake.isEmpty());
    // Runs CMake's configure step only and returns its exit code with its whole output. The
    // arguments are passed as a list without a shell, so a release with a space in it arrives as
    // one argument.
    const auto configure = [&](const QString& folder, const QString& release) {
        QProcess process;
        // CMake writes its errors to the standard error stream; merging the two lets a single read
        // return the message looked for below.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(cmake, {"-S", root, "-B", folder, "-G", "Ninja", "-DCOBALTINE_TESTS=OFF",
                              "-DCOBALTINE_PACKAGE_RELEASE=" + release});
        // Two minutes, given in milliseconds.
        EXPECT_TRUE(process.waitForFinished(120000));
        return std::pair{process.exitCode(), process.readAll().toStdString()};
    };
    // Each configuration gets a subfolder of its own, so the second starts without the cache of
    // the first and its result depends only on the release passed.
    QTemporaryDir build;
    const auto [status, output] = configure(build.filePath("debian13"), "debian13");
    ASSERT_EQ(status, 0) << output;
    // Nothing has been built at this point, so the header has to be written while configuring.
    QFile header(build.filePath("debian13/src/app/generated/app/shell/PackageRelease.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        header.readAll().contains("static constexpr std::string_view name = \"debian13\";"));

    // The space makes this release malformed. Both the exit code and the message are checked,
    // because CMake could also stop for an unrelated reason.
    const auto [refused, said] = configure(build.filePath("malformed"), "debian 13");
    EXPECT_NE(refused, 0);
    EXPECT_NE(said.find("COBALTINE_PACKAGE_RELEASE must be a release"), std::string::npos) << said;
}

TEST(RunningVersion, TheKernelReleaseGivesThreeNumbers) {
    using Numbers = std::vector<std::int64_t>;
    // Reading ends at the first character that belongs to neither a number nor a dot between
    // numbers, so "-18-amd64" adds nothing.
    EXPECT_EQ(RunningVersion::kernelVersion("6.1.0-18-amd64"), (Numbers{6, 1, 0}));
    EXPECT_EQ(RunningVersion::kernelVersion("6.12.9+bpo-amd64"), (Numbers{6, 12, 9}));
    EXPECT_EQ(RunningVersion::kernelVersion("5.10"), (Numbers{5, 10, 0}));
    // The missing parts are filled with zeros, and the 1 of "rc1" is not taken for one of them.
    EXPECT_EQ(RunningVersion::kernelVersion("6-rc1"), (Numbers{6, 0, 0}));
    // A fourth number is dropped, which keeps the result at three places for comparing with a
    // minimum system version.
    EXPECT_EQ(RunningVersion::kernelVersion("4.19.1.5"), (Numbers{4, 19, 1}));
    // Even without any number the result has three places and is not empty.
    EXPECT_EQ(RunningVersion::kernelVersion(""), (Numbers{0, 0, 0}));
    // Only the count is compared, since the numbers depend on the machine that runs the test.
    EXPECT_EQ(RunningVersion::current().system.size(), 3u);
    EXPECT_EQ(RunningVersion::current().version, "0.1.0");
}

}  // namespace
}  // namespace cobaltine
