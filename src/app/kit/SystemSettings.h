#pragma once
// Actions that hand something to the desktop: opening the sister brand's web site in the default
// browser, and showing how to grant one of the permissions the application needs.
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

#include "peripherals/EnumNames.h"

namespace cobaltine {

struct SystemSettings {
    // The permissions the application may need, each named by its anchor: input monitoring (the
    // HID and input event nodes), accessibility (the software remapper's event nodes and virtual
    // keyboard), Bluetooth (the system's Bluetooth service).
    enum class Pane { inputMonitoring, accessibility, bluetooth };

    using ShowHelp = std::function<void(Pane)>;

    // Shows the application's own help for the pane (`PermissionHelp`; a test may give another):
    // a desktop has no settings pane for these permissions. Returns at once.
    static void open(Pane pane, const ShowHelp& show = {});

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

template <>
struct EnumNames<SystemSettings::Pane> {
    using P = SystemSettings::Pane;
    static constexpr std::array cases{NamedCase{P::inputMonitoring, "Privacy_ListenEvent"},
                                      NamedCase{P::accessibility, "Privacy_Accessibility"},
                                      NamedCase{P::bluetooth, "Privacy_Bluetooth"}};
};

}  // namespace cobaltine
