#include "app/shell/SystemUpdates.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>
#include <memory>
#include <mutex>

#include "app/shell/UpdateFetch.h"
#include "app/shell/UpdateNetworkModule.h"

namespace cobaltine {

Updates::Services systemUpdates(Executor& executor, Defaults& defaults) {
    RunningVersion running = RunningVersion::current();
    // The network module is loaded when first needed (the first check, at least ten minutes
    // after the start) and kept; one that does not load is not tried again.
    const auto network = [version = running.version]() -> std::shared_ptr<const UpdateNetwork> {
        static std::once_flag loaded;
        static std::shared_ptr<const UpdateNetwork> module;
        std::call_once(loaded, [&version] {
            module = UpdateNetworkModule::load(version, UpdateNetworkModule::programFolders());
        });
        return module;
    };
    const auto fetch = std::make_shared<const UpdateFetch>(executor, network);
    return Updates::Services{
        .executor = executor,
        .defaults = defaults,
        .settings = UpdateSettings::builtIn(),
        .running = std::move(running),
        .transfer =
            [fetch](std::string address, std::int64_t limit) {
                return UpdateFetch::get(fetch, std::move(address), limit);
            },
        .isMetered =
            [network] {
                const auto loaded = network();
                return loaded && loaded->isMetered();
            },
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
