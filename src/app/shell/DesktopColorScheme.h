#pragma once
// DesktopColorScheme: whether the desktop is dark or light, for what is drawn on the desktop's
// own surfaces (the tray icon on its panel) whatever appearance the application itself takes.
// The desktop portal's setting "color-scheme" of "org.freedesktop.appearance" decides when it
// states a preference (1 dark, 2 light); otherwise (no portal, no answer, no preference) the
// desktop palette decides, as the kit's colour scheme reads it. The portal is asked without
// waiting: until its answer arrives the palette decides, and a portal that never answers only
// leaves it so. It is asked again whenever it says the setting changed. Read `scheme` inside a
// tracked pass to hear of a change.
#include <QAction>
#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <QVariant>
#include <optional>

#include "app/kit/ColorScheme.h"
#include "store/Observation.h"

namespace cobaltine {

class DesktopColorScheme {
  public:
    static constexpr int readTimeout = 1000;  // milliseconds

    // Asks the portal on `sessionBus` at once; `desktopPalette` is the palette the desktop gave
    // the application, before any appearance of its own was put on it.
    DesktopColorScheme(QDBusConnection sessionBus, const QPalette& desktopPalette);
    DesktopColorScheme(const DesktopColorScheme&) = delete;
    DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

    [[nodiscard]] ColorScheme scheme() const { return scheme_.get(); }

    // The scheme a portal's "color-scheme" value states, unwrapping the variants the portal
    // wraps it in: none for no preference and for anything that is not 1 or 2.
    [[nodiscard]] static std::optional<ColorScheme> portalScheme(const QVariant& value);

  private:
    void read();

    QDBusConnection bus_;
    ColorScheme fallback_;
    // The reads asked so far: an answer to any but the last is stale.
    unsigned reads_ = 0;
    ObservationRegistrar registrar_;
    Observed<ColorScheme> scheme_;
    // D-Bus delivers a signal only to a declared slot of a receiver: the portal's SettingChanged
    // of this one setting reaches the action's trigger, which asks again.
    QAction changed_;
    // The parent of pending reads: gone with this object, so no late answer reaches it.
    QObject calls_;
};

}  // namespace cobaltine
