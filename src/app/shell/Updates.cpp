#include "app/shell/Updates.h"

#include <utility>

#include "peripherals/files/UserFiles.h"

namespace cobaltine {

Updates::Updates(Services services)
    : services_(std::move(services)),
      launch_(services_.executor.clock().now()),
      isAutomatic_(registrar_, services_.defaults.boolean(automaticKey).value_or(false)) {}

void Updates::setAutomatic(bool isAutomatic) {
    services_.defaults.setBoolean(automaticKey, isAutomatic);
    isAutomatic_.set(isAutomatic);
}

std::string Updates::directoryOf(std::string_view address) {
    const std::size_t slash = address.rfind('/');
    return slash == std::string_view::npos ? std::string()
                                           : std::string(address.substr(0, slash + 1));
}

std::optional<Bytes> Updates::updateKey() const {
    auto key = AppUpdate::decodeBase64(services_.settings.updateKey);
    if (!key || key->size() != AppUpdate::keySize) return std::nullopt;
    return key;
}

std::int64_t Updates::secondsNow() const {
    return std::chrono::duration_cast<std::chrono::seconds>(services_.now().time_since_epoch())
        .count();
}

Task<std::optional<Bytes>> Updates::fetch(std::string address, bool manual, std::int64_t limit) {
    // A metered network is used only when the user asked.
    if (!manual && services_.isMetered && services_.isMetered()) co_return std::nullopt;
    if (!services_.transfer) co_return std::nullopt;
    auto body = co_await services_.transfer(std::move(address), limit);
    co_return body;
}

Task<void> Updates::tick() {
    const std::int64_t last = services_.defaults.integer(lastKey).value_or(distantPast);
    const std::int64_t now = secondsNow();
    // The distance either way, in unsigned arithmetic so that no stored value overflows it.
    const std::uint64_t distance =
        now > last ? static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(last)
                   : static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(now);
    const bool isDue = isAutomatic() && services_.executor.clock().now() - launch_ > launchDelay &&
                       distance > static_cast<std::uint64_t>(checkInterval);
    if (!isDue) co_return;
    co_await check(false);
}

Task<void> Updates::check(bool manual) {
    if (status().state == Status::State::checking) co_return;
    const Status previous = status();
    status_.set(Status::of(Status::State::checking));

    std::optional<AppUpdate> release;
    const auto key = updateKey();
    if (key && !services_.settings.feedAddress.empty()) {
        const auto body =
            co_await fetch(services_.settings.feedAddress, manual, AppUpdate::maximumLength);
        if (body) release = AppUpdate::make(*body, *key);
    }
    services_.defaults.setInteger(lastKey, secondsNow());

    if (!release) {
        status_.set(manual ? Status::of(Status::State::failed) : previous);
        co_return;
    }
    const auto& running = services_.running;
    const bool isNewer = release->isNewer(running.build, running.system);
    if (isNewer) {
        version_.set(release->version);
        status_.set(Status::available(release->version));
        found_ = std::move(release);
    } else {
        found_.reset();
        version_.set(std::nullopt);
        status_.set(Status::of(manual ? Status::State::upToDate : Status::State::idle));
    }
}

Task<void> Updates::download() {
    if (!found_ || status().state == Status::State::downloading) co_return;
    status_.set(Status::of(Status::State::downloading));
    // The download goes on with this copy, whatever a check does meanwhile.
    const AppUpdate release = *found_;
    const std::string directory = directoryOf(services_.settings.downloadAddress);
    const std::filesystem::path folder =
        services_.downloads ? services_.downloads() : std::filesystem::path();
    const Status failed = Status::of(Status::State::downloadFailed);

    std::error_code error;
    const auto key = updateKey();
    if (directory.empty() || !release.isOffered(directory, services_.settings.release) ||
        folder.empty() || !std::filesystem::is_directory(folder, error) || !key) {
        status_.set(failed);
        co_return;
    }
    // The offer check leaves a plain file name after the directory.
    const std::string name = release.download->substr(directory.size());
    const auto body = co_await fetch(*release.download, true, release.length);
    if (!body || !release.isAuthentic(*body, *key)) {
        status_.set(failed);
        co_return;
    }
    const std::filesystem::path saved = folder / name;
    if (!UserFiles::save(*body, saved, false)) {
        status_.set(failed);
        co_return;
    }
    if (services_.open) services_.open(saved);
    status_.set(Status::of(Status::State::downloaded));
}

}  // namespace cobaltine
