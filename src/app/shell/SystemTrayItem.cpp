/*
 * Forwards the tray interface to one QSystemTrayIcon and turns its activation signal into left and
 * right clicks, while the panel's scheme comes from a separate desktop watcher.
 */
#include "app/shell/SystemTrayItem.h"

namespace cobaltine {

SystemTrayItem::SystemTrayItem(QDBusConnection sessionBus, const QPalette& desktopPalette)
    : scheme_(std::move(sessionBus), desktopPalette) {}

bool SystemTrayItem::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayItem::show() {
    icon_.show();
}

void SystemTrayItem::setImage(const QIcon& image) {
    icon_.setIcon(image);
}

void SystemTrayItem::setToolTip(const TrayToolTip& toolTip) {
    icon_.setToolTip(toolTip.text());
}

// QSystemTrayIcon does not take ownership of the menu, so the caller keeps it alive while it is
// set.
void SystemTrayItem::setMenu(QMenu* menu) {
    icon_.setContextMenu(menu);
}

QRect SystemTrayItem::geometry() const {
    return icon_.geometry();
}

void SystemTrayItem::onClick(std::function<void(Click)> handler) {
    // The connection owns the handler until icon_ is destroyed. A second call adds a handler and
    // does not replace the first.
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [handler = std::move(handler)](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) handler(Click::left);
                         if (reason == QSystemTrayIcon::Context) handler(Click::right);
                     });
}

ColorScheme SystemTrayItem::panelScheme() const {
    return scheme_.scheme();
}

}  // namespace cobaltine
