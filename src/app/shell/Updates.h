#pragma once
// Updates: the application's model of software updates. It fetches the maker's signed update
// feed of the system release the program is built for (UpdateSettings), has it verified and read
// (AppUpdate), chooses the newest release that this program would download, and publishes whether
// that one is newer as `status`. It checks by itself at most once a week when the user allows it
// (`tick`, which the store's 180 s loop awaits), and on request from the general page
// (`check(manual)`); `download` fetches that release's Debian package, saves it into the
// Downloads folder once its signature verifies, and opens it with the desktop's handler.
//
// - A program built outside a package (no release) has no feed and makes no check at all:
//   `tick` and `check` return at once and change and write nothing.
// - A check while a check runs returns at once and changes and writes nothing. Any other check
//   stores its time under "updates.last" (seconds since 1970), whatever its outcome.
// - The release a check chooses is the feed's item with the greatest build among those it could
//   download and whose minimum system the running kernel meets. An item it could download is
//   offered to this program (its release's package in the download folder,
//   AppUpdate::isOffered), gives a length above 0 and at most `packageLimit`, and a 64-byte
//   signature; any other item is skipped, never announced, and the check logs one line for each
//   such item naming it and why.
// - A check without a release (no network, a refused feed, no item for this release, ...) ends
//   `failed` when manual and in the status standing when it ends when automatic; `found` and
//   `version` keep their values.
// - A check with a release sets `found` and `version` to it when it is newer, else clears them;
//   the status becomes `available`, else `upToDate` (manual) or `idle` (automatic).
// - Each failed check and each failed download writes one line naming its cause to the log
//   (category "updates").
// - An automatic fetch is never made on a metered network; a manual one is.
// - Every assignment of `isAutomatic` writes "updates.automatic", also of an unchanged value;
//   observers hear only of a change.
//
// Checks and downloads share the one status, and neither undoes the other. Each waits for the
// network, so a check may run while a download runs and the reverse; the status they show is:
// 1. `downloading` while a download runs, whatever a check does meanwhile; a second download is
//    refused then.
// 2. Otherwise `checking` while a check runs, also one that began during a download that has
//    ended since.
// 3. Otherwise the outcome of the last one that ended, where a check that ran while a download
//    ran (for any part of its time) has no outcome of its own: the download's `downloaded` or
//    `downloadFailed` stands, whether the check succeeded or failed, and whichever ended first.
//    The check still sets `found` and `version`, which a later check announces. A check that
//    met no download ends as above; an automatic one that fails leaves the outcome standing, so
//    after a finished download it leaves `downloaded`.
// Everything runs on the main executor.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/RunningVersion.h"
#include "app/shell/UpdateSettings.h"
#include "app/shell/UpdateStatus.h"
#include "app_updates/AppUpdate.h"
#include "runtime/Executor.h"
#include "runtime/Task.h"
#include "store/Defaults.h"
#include "store/Observation.h"

namespace cobaltine {

class Updates {
  public:
    using Status = UpdateStatus;
    using WallTime = std::chrono::system_clock::time_point;
    // The body of a fetch, or why there is none (for the log).
    using Fetched = std::expected<Bytes, std::string>;
    // One GET of an address with a byte limit: the body of a 200 answer, or why there is none.
    using Transfer = std::function<Task<Fetched>(std::string, std::int64_t)>;

    static constexpr std::string_view automaticKey = "updates.automatic";
    static constexpr std::string_view lastKey = "updates.last";
    // No automatic check in the first 10 minutes of a run, and at most one a week.
    static constexpr Seconds launchDelay{600};
    static constexpr std::int64_t checkInterval = 604800;  // seconds
    // What a never-stored "updates.last" counts as: the first day of year 1.
    static constexpr std::int64_t distantPast = -62135596800;
    // The largest package a download takes, in bytes: its body is held whole in memory until
    // its signature verifies.
    static constexpr std::int64_t packageLimit = std::int64_t{256} << 20;

    struct Services {
        Executor& executor;
        Defaults& defaults;
        UpdateSettings settings;
        RunningVersion running;
        Transfer transfer;
        // Whether the network in use is metered; automatic fetches skip it.
        std::function<bool()> isMetered;
        std::function<WallTime()> now;
        // The user's Downloads folder (looked up, never created).
        std::function<std::filesystem::path()> downloads;
        // Opens a saved file with the desktop's default handler.
        std::function<void(const std::filesystem::path&)> open;
    };

    explicit Updates(Services services);
    Updates(const Updates&) = delete;
    Updates& operator=(const Updates&) = delete;

    [[nodiscard]] const Status& status() const { return status_.get(); }
    [[nodiscard]] bool isConfirming() const { return isConfirming_.get(); }
    // Raised to ask the user to confirm a manual check; the checker never reads it.
    void setConfirming(bool isConfirming) { isConfirming_.set(isConfirming); }
    [[nodiscard]] bool isAutomatic() const { return isAutomatic_.get(); }
    void setAutomatic(bool isAutomatic);
    // The version of `found`, while there is one.
    [[nodiscard]] const std::optional<std::string>& version() const { return version_.get(); }
    // The newer release the last check that read a feed found.
    [[nodiscard]] const std::optional<AppUpdate>& found() const { return found_; }
    // When the checker was made, on the executor's clock.
    [[nodiscard]] MonotonicClock::TimePoint launch() const { return launch_; }
    [[nodiscard]] const RunningVersion& running() const { return services_.running; }
    // Whether the program came in a Debian package, whose release's feed it checks; one built
    // outside a package gets its updates with the packages and never checks.
    [[nodiscard]] bool isPackaged() const { return !services_.settings.release.empty(); }

    // The periodic trigger: a check when allowed, over 10 minutes into the run, and over a week
    // (either way) from the last one; returns when that check has ended.
    [[nodiscard]] Task<void> tick();
    [[nodiscard]] Task<void> check(bool manual);
    [[nodiscard]] Task<void> download();

    // The directory of an address: its text up to and including the last slash.
    [[nodiscard]] static std::string directoryOf(std::string_view address);

  private:
    [[nodiscard]] Task<Fetched> fetch(std::string address, bool manual, std::int64_t limit);
    // Shows what runs, else the outcome standing (see the order above).
    void show();
    // The release a check found in the feed, or none after logging why.
    [[nodiscard]] Task<std::optional<AppUpdate>> read(bool manual);
    // The newest release of the feed this program would download, or none after logging why.
    [[nodiscard]] std::optional<AppUpdate> chooseFrom(const Bytes& feed, const Bytes& key) const;
    // Fetches, verifies and saves the release's package; false after logging why.
    [[nodiscard]] Task<bool> save(AppUpdate release);
    // The update key, when its text is the base64 of 32 bytes.
    [[nodiscard]] std::optional<Bytes> updateKey() const;
    [[nodiscard]] std::int64_t secondsNow() const;

    Services services_;
    const MonotonicClock::TimePoint launch_;
    std::optional<AppUpdate> found_;
    bool isChecking_ = false;
    bool isDownloading_ = false;
    // Whether a download ran during any part of the running check.
    bool checkMetDownload_ = false;
    // The outcome of the last check or download that ended with one.
    Status outcome_{};
    ObservationRegistrar registrar_;
    Observed<Status> status_{registrar_, Status{}};
    Observed<bool> isConfirming_{registrar_, false};
    Observed<bool> isAutomatic_;
    Observed<std::optional<std::string>> version_{registrar_, std::nullopt};
};

}  // namespace cobaltine
