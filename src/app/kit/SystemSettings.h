#pragma once
// Actions that hand something to the desktop: opening the sister brand's web site in the default
// browser.
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace cobaltine {

struct SystemSettings {
    // The host of the sister brand's web site: shown by its link, in the link's tooltip, and
    // opened by `openLanternly`.
    static inline const QString lanternlyHost = QStringLiteral("lanternly.com");

    using OpenUrl = std::function<bool(const QUrl&)>;

    // "https://" and the host; none when no valid address can be formed.
    [[nodiscard]] static std::optional<QUrl> lanternlyUrl(const QString& host = lanternlyHost);

    // Opens the site through `open` (the desktop's default browser unless a test gives another);
    // does nothing when no address can be formed. Returns at once.
    static void openLanternly(const OpenUrl& open = {});
};

}  // namespace cobaltine
