#include "app/kit/SystemSettings.h"

#include <QDesktopServices>

#include "app/kit/PermissionHelp.h"

namespace cobaltine {

std::optional<QUrl> SystemSettings::lanternlyUrl(const QString& host) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    // Only a bare host makes the address: nothing that could carry a path, a user or a port.
    if (host.isEmpty() || !url.isValid() || url.host() != host.toLower()) return std::nullopt;
    return url;
}

void SystemSettings::open(Pane pane, const ShowHelp& show) {
    if (show)
        show(pane);
    else
        PermissionHelp::present(pane);
}

void SystemSettings::openLanternly(const OpenUrl& open) {
    const auto url = lanternlyUrl();
    if (!url) return;
    if (open)
        open(*url);
    else
        QDesktopServices::openUrl(*url);
}

}  // namespace cobaltine
