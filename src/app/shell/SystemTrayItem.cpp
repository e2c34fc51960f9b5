#include "app/shell/SystemTrayItem.h"

#include <QIcon>
#include <QPixmap>

namespace cobaltine {

SystemTrayItem::SystemTrayItem() = default;

bool SystemTrayItem::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayItem::show() {
    icon_.show();
}

void SystemTrayItem::setImage(const QImage& image, const QString& toolTip) {
    icon_.setIcon(QIcon(QPixmap::fromImage(image)));
    icon_.setToolTip(toolTip);
}

void SystemTrayItem::setMenu(QMenu* menu) {
    icon_.setContextMenu(menu);
}

QRect SystemTrayItem::geometry() const {
    return icon_.geometry();
}

void SystemTrayItem::onClick(std::function<void(Click)> handler) {
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [handler = std::move(handler)](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) handler(Click::left);
                         if (reason == QSystemTrayIcon::Context) handler(Click::right);
                     });
}

}  // namespace cobaltine
