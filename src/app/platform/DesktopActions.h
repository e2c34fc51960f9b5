#pragma once
// DesktopActions: what the software remapper asks of the desktop when a button's action runs:
// starting an application from its desktop entry, showing the desktop, and the overview of all
// windows or of the front application's windows. Each returns at once; what the desktop does not
// offer, or a launch that fails, is logged and otherwise ignored. Used on the main executor.
#include <string>

namespace cobaltine {

class DesktopActions {
  public:
    virtual ~DesktopActions() = default;

    // Starts the application of the desktop entry at `path`, never through a shell.
    virtual void launch(const std::string& path) = 0;
    // The overview of every window (Mission Control).
    virtual void missionControl() = 0;
    virtual void showDesktop() = 0;
    // The windows of the front application.
    virtual void applicationWindows() = 0;
};

}  // namespace cobaltine
