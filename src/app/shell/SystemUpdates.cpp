#include "app/shell/SystemUpdates.h"

#include <QDesktopServices>
#include <QNetworkInformation>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

#include "app/shell/UpdateFetch.h"

namespace cobaltine {

namespace {

// Loaded on the first automatic fetch only, so a run that never checks never loads a backend.
bool isNetworkMetered() {
    static const bool isLoaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Metered);
    const QNetworkInformation* information = QNetworkInformation::instance();
    return isLoaded && information &&
           information->supports(QNetworkInformation::Feature::Metered) && information->isMetered();
}

}  // namespace

Updates::Services systemUpdates(Executor& executor, Defaults& defaults) {
    RunningVersion running = RunningVersion::current();
    const auto fetch = std::make_shared<const UpdateFetch>(executor, running.version);
    return Updates::Services{
        .executor = executor,
        .defaults = defaults,
        .settings = UpdateSettings::builtIn(),
        .running = std::move(running),
        .transfer =
            [fetch](std::string address, std::int64_t limit) {
                return UpdateFetch::get(fetch, std::move(address), limit);
            },
        .isMetered = isNetworkMetered,
        .now = [] { return std::chrono::system_clock::now(); },
        .downloads =
            [] {
                // The XDG folder as the desktop names it; never created here.
                const QString folder =
                    QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
                return std::filesystem::path(folder.toStdString());
            },
        .open =
            [](const std::filesystem::path& file) {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(file.string())));
            },
    };
}

}  // namespace cobaltine
