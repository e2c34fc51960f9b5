#pragma once
// SystemDesktopActions: the desktop actions of this computer. Applications start through GIO
// from their desktop entry (its Exec line run without a shell). The desktop shows by EWMH
// (_NET_SHOWING_DESKTOP, toggled) where an X11 window manager supports it. The overview of all
// windows and of the front application's windows go to KWin's global shortcuts ("Overview",
// "ExposeClass") where KWin offers them; other desktops have no interface for them, and each
// such request logs one line.
#include <QString>
#include <string>

#include "app/platform/DesktopActions.h"

struct xcb_connection_t;

namespace cobaltine {

class SystemDesktopActions final : public DesktopActions {
  public:
    // `x11`: the application's X11 connection, or null on Wayland.
    explicit SystemDesktopActions(xcb_connection_t* x11) : x11_(x11) {}

    void launch(const std::string& path) override;
    void missionControl() override;
    void showDesktop() override;
    void applicationWindows() override;

  private:
    // Asks KWin to run one of its global shortcuts; false when KWin does not offer them.
    bool invokeKWinShortcut(const QString& name);

    xcb_connection_t* x11_;
};

}  // namespace cobaltine
