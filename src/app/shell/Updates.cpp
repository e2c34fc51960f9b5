/*
 * Carries out update checks and package downloads as coroutines that share state on one executor.
 * A check runs from `check` through `read`, `fetch` and `chooseFrom`, and its result fills
 * `found_`; `download` passes a copy of `found_` to `save`, which fetches, verifies, writes and
 * opens the package. The two can interleave where they await the network, so their flags are set
 * before the await and cleared after it, and `show` derives the published status from those flags
 * and `outcome_`. Failures are logged where they are met and travel up as an empty optional or
 * false.
 */
#include "app/shell/Updates.h"

#include <utility>
#include <vector>

#include "peripherals/files/UserFiles.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

const Log& updatesLog() {
    static const Log log("updates");
    return log;
}

// Why a package that is not authentic is refused (AppUpdate::isAuthentic).
std::string refusalOf(const AppUpdate& release, const Bytes& body) {
    // Call this after `isAuthentic` has refused the body: the tests run in order and the last
    // reason is reached by elimination, not by verifying again.
    if (release.length <= 0) return "the feed gives no length of it";
    // The length is above 0 here, so the cast to unsigned cannot turn a negative length into a
    // huge one.
    if (body.size() != static_cast<std::uint64_t>(release.length))
        return fmt::format("{} bytes where the feed gives {}", body.size(), release.length);
    if (!release.signature) return "the feed gives no signature of it";
    return "its signature does not verify with the update key";
}

// Why this program could not download an item offered to it; none when it could.
std::optional<std::string> whyNotDownloadable(const AppUpdate& item) {
    // Both bounds matter to `save`, which passes the length on as the byte limit of its fetch. A
    // length of exactly `packageLimit`, 268435456 bytes, still passes.
    if (item.length <= 0) return "it gives no length above 0";
    if (item.length > Updates::packageLimit)
        return fmt::format("its length of {} bytes is over the limit of {}", item.length,
                           Updates::packageLimit);
    // The reader keeps a signature only when it decodes to 64 bytes.
    if (!item.signature) return "it gives no 64-byte signature";
    return std::nullopt;
}

}  // namespace

// `services_` is declared first and so is filled first; the later initializers read it rather than
// the parameter, which has been moved from by then.
Updates::Updates(Services services)
    : services_(std::move(services)),
      launch_(services_.executor.clock().now()),
      isAutomatic_(registrar_, services_.defaults.boolean(automaticKey).value_or(false)) {}

void Updates::setAutomatic(bool isAutomatic) {
    services_.defaults.setBoolean(automaticKey, isAutomatic);
    isAutomatic_.set(isAutomatic);
}

// "a/b.deb" gives "a/", and "b.deb" gives an empty text, which `chooseFrom` and `save` take as no
// download folder and refuse.
std::string Updates::directoryOf(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(address.substr(0, slash + 1));
}

std::optional<Bytes> Updates::updateKey() const {
    auto key = AppUpdate::decodeBase64(services_.settings.updateKey);
    // Text can be sound base64 and still decode to another length, so the size is tested
    // separately.
    if (!key || key->size() != AppUpdate::keySize) return std::nullopt;
    return key;
}

// Wall time, because the stored value is compared in later runs, where a monotonic reading would
// mean nothing.
std::int64_t Updates::secondsNow() const {
    return std::chrono::duration_cast<std::chrono::seconds>(services_.now().time_since_epoch())
        .count();
}

Task<Updates::Fetched> Updates::fetch(std::string address, bool manual, std::int64_t limit) {
    // A metered network is used only when the user asked.
    if (!manual && services_.isMetered && services_.isMetered())
        co_return std::unexpected(
            std::string("the network is metered, and the check was not asked for"));
    // Calling an empty std::function throws, so a missing transfer becomes an ordinary error here.
    // A missing `isMetered` above counts as not metered.
    if (!services_.transfer) co_return std::unexpected(std::string("no network"));
    auto body = co_await services_.transfer(std::move(address), limit);
    co_return body;
}

Task<void> Updates::tick() {
    if (!isPackaged()) co_return;
    // With nothing stored, the default lies so far back that the weekly condition holds at once.
    const std::int64_t last = services_.defaults.integer(lastKey).value_or(distantPast);
    const std::int64_t now = secondsNow();
    // The distance either way, in unsigned arithmetic so that no stored value overflows it.
    const std::uint64_t distance =
        now > last ? static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(last)
                   : static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(now);
    // Both comparisons are strict: a distance of exactly 604800 s is not yet due. Counting the
    // distance both ways keeps a stored time far in the future, as after the clock was set back,
    // from blocking checks until the clock catches up. The wait after launch uses the executor's
    // clock, which wall clock changes do not move.
    const bool isDue = isAutomatic() && services_.executor.clock().now() - launch_ > launchDelay &&
                       distance > static_cast<std::uint64_t>(checkInterval);
    if (!isDue) co_return;
    co_await check(false);
}

std::optional<AppUpdate> Updates::chooseFrom(const Bytes& feed, const Bytes& key) const {
    const std::string& address = services_.settings.feedAddress;
    const auto releases = AppUpdate::releases(feed, key);
    if (!releases) {
        updatesLog().error("update check failed: the feed {} is refused: {}", address,
                           describe(releases.error()));
        return std::nullopt;
    }
    // Only an item this program would download is announced; each other one is logged once.
    const std::string directory = directoryOf(services_.settings.downloadAddress);
    // An empty `directory` makes the loop skip all items, so such a check ends in the error at the
    // bottom.
    const std::string& release = services_.settings.release;
    std::vector<AppUpdate> downloadable;
    for (const AppUpdate& item : *releases) {
        const std::optional<std::string> why =
            directory.empty() || !item.isOffered(directory, release)
                ? std::optional<std::string>(
                      fmt::format("it is not a package for {} in {}", release, directory))
                : whyNotDownloadable(item);
        if (!why) {
            downloadable.push_back(item);
            continue;
        }
        updatesLog().notice("update check skipped the item of build {} at {}: {}", item.build,
                            item.download.value_or("no address"), *why);
    }
    const auto allowed = [&](const AppUpdate& item) {
        return item.runsOn(services_.running.system);
    };
    // Items that need a newer system are passed over first: with builds 12 (cannot run here) and
    // 10 (can), 10 is chosen. The fallback below still returns a release, so `check` can end as up
    // to date instead of failed.
    if (auto chosen = AppUpdate::newest(downloadable, allowed)) return chosen;
    // None runs on this system: the newest of this release's, which is then not newer either.
    if (auto newest = AppUpdate::newest(downloadable)) return newest;
    updatesLog().error("update check failed: the feed {} lists no package for {} in {}", address,
                       release, directory);
    return std::nullopt;
}

// The key and the feed address are tested before the fetch, so bad settings cost no network
// traffic.
Task<std::optional<AppUpdate>> Updates::read(bool manual) {
    const auto key = updateKey();
    if (!key) {
        updatesLog().error(
            "update check failed: the update key is not the base64 text of a "
            "32-byte key");
        co_return std::nullopt;
    }
    // A local copy: `fetch` consumes its own, and the error line after the await still needs the
    // text.
    const std::string address = services_.settings.feedAddress;
    if (address.empty()) {
        updatesLog().error("update check failed: no feed address");
        co_return std::nullopt;
    }
    const auto body = co_await fetch(address, manual, AppUpdate::maximumLength);
    if (!body) {
        updatesLog().error("update check failed: fetching {} failed: {}", address, body.error());
        co_return std::nullopt;
    }
    co_return chooseFrom(*body, *key);
}

// The order of the tests is the precedence: a running download hides a running check, and
// `outcome_` shows when neither runs. Call it after any change to the flags or to `outcome_`.
void Updates::show() {
    if (isDownloading_) {
        status_.set(Status::of(Status::State::downloading));
    } else if (isChecking_) {
        status_.set(Status::of(Status::State::checking));
    } else {
        status_.set(outcome_);
    }
}

Task<void> Updates::check(bool manual) {
    if (!isPackaged() || isChecking_) co_return;
    // Set before the first await, so a second call arriving while this one is suspended returns at
    // the guard above.
    isChecking_ = true;
    // Covers a download already running; `download` raises the flag itself when it starts later
    // during this check.
    checkMetDownload_ = isDownloading_;
    show();

    std::optional<AppUpdate> release = co_await read(manual);
    // Written when the reading has ended, also after a failure, so a failed automatic check is not
    // tried again for a week.
    services_.defaults.setInteger(lastKey, secondsNow());
    isChecking_ = false;

    // Stays empty when an automatic check fails, which leaves the standing outcome as it is.
    std::optional<Status> outcome;
    if (!release) {
        if (manual) outcome = Status::of(Status::State::failed);
    } else {
        const auto& running = services_.running;
        if (release->isNewer(running.build, running.system)) {
            version_.set(release->version);
            outcome = Status::available(release->version);
            // Moved last, since the version is read from `release` just above.
            found_ = std::move(release);
        } else {
            // With `found_` empty, `download` returns at once, so a release no longer newer cannot
            // be fetched.
            found_.reset();
            version_.set(std::nullopt);
            outcome = Status::of(manual ? Status::State::upToDate : Status::State::idle);
        }
    }
    // A download that ran meanwhile keeps its outcome.
    if (outcome && !checkMetDownload_) outcome_ = std::move(*outcome);
    show();
}

Task<void> Updates::download() {
    if (!found_ || isDownloading_) co_return;
    isDownloading_ = true;
    // Tells the check in progress to drop its own outcome, even if this download ends first.
    if (isChecking_) checkMetDownload_ = true;
    show();
    // The download goes on with this copy, whatever a check does meanwhile.
    const bool isSaved = co_await save(*found_);
    // Cleared before `show`, which would otherwise go on publishing `downloading`.
    isDownloading_ = false;
    outcome_ = Status::of(isSaved ? Status::State::downloaded : Status::State::downloadFailed);
    show();
}

// The offer, the key and the folder are tested before the network is used. The body is written to
// disk after its signature verifies, and opened after it is saved.
Task<bool> Updates::save(AppUpdate release) {
    const Log& log = updatesLog();
    const std::string directory = directoryOf(services_.settings.downloadAddress);
    const std::string address = release.download.value_or("");
    if (directory.empty() || !release.isOffered(directory, services_.settings.release)) {
        log.error("update download failed: {} is not a package for {} in {}", address,
                  services_.settings.release, directory);
        co_return false;
    }
    const auto key = updateKey();
    if (!key) {
        log.error(
            "update download failed: the update key is not the base64 text of a 32-byte "
            "key");
        co_return false;
    }
    const std::filesystem::path folder =
        services_.downloads ? services_.downloads() : std::filesystem::path();
    // The overload with an error code does not throw; a folder that cannot be examined counts as
    // missing.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        log.error("update download failed: no Downloads folder to save in ({})",
                  folder.empty() ? std::string("none is known") : folder.string());
        co_return false;
    }
    // Passing true skips the metered test. The release's own length is the limit, and `chooseFrom`
    // has already held it to `packageLimit`.
    const auto body = co_await fetch(address, true, release.length);
    if (!body) {
        log.error("update download failed: fetching {} failed: {}", address, body.error());
        co_return false;
    }
    if (!release.isAuthentic(*body, *key)) {
        log.error("update download failed: the package {} is refused: {}", address,
                  refusalOf(release, *body));
        co_return false;
    }
    // The offer check leaves a plain file name after the directory.
    const std::filesystem::path saved = folder / address.substr(directory.size());
    if (!UserFiles::save(*body, saved, false)) {
        log.error("update download failed: saving {} failed", saved.string());
        co_return false;
    }
    // Without an opener the download still counts as a success, since the file is saved.
    if (services_.open) services_.open(saved);
    co_return true;
}

}  // namespace cobaltine
