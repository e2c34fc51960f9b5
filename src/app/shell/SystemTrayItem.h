#pragma once
// SystemTrayItem: the status item on the desktop's tray through QSystemTrayIcon (a
// StatusNotifierItem where the desktop offers one, which hands the host every size of the
// image). A click (trigger) is a left click; the context request is a right click, whose menu
// the host shows. The tooltip is its title and lines, one to a line of text. The panel's scheme
// is the desktop's (DesktopColorScheme).
#include <QDBusConnection>
#include <QPalette>
#include <QSystemTrayIcon>

#include "app/shell/DesktopColorScheme.h"
#include "app/shell/TrayItem.h"

namespace cobaltine {

class SystemTrayItem final : public TrayItem {
  public:
    // `desktopPalette`: the palette the desktop gave the application (AppearanceSwitch keeps it).
    SystemTrayItem(QDBusConnection sessionBus, const QPalette& desktopPalette);

    [[nodiscard]] bool isAvailable() const override;
    void show() override;
    void setImage(const QIcon& image) override;
    void setToolTip(const TrayToolTip& toolTip) override;
    void setMenu(QMenu* menu) override;
    [[nodiscard]] QRect geometry() const override;
    void onClick(std::function<void(Click)> handler) override;
    [[nodiscard]] ColorScheme panelScheme() const override;

  private:
    DesktopColorScheme scheme_;
    QSystemTrayIcon icon_;
};

}  // namespace cobaltine
