#pragma once
// SystemTrayItem: the status item on the desktop's tray through QSystemTrayIcon (a
// StatusNotifierItem where the desktop offers one). A click (trigger) is a left click; the
// context request is a right click, whose menu the host shows.
#include <QSystemTrayIcon>

#include "app/shell/TrayItem.h"

namespace cobaltine {

class SystemTrayItem final : public TrayItem {
  public:
    SystemTrayItem();

    [[nodiscard]] bool isAvailable() const override;
    void show() override;
    void setImage(const QImage& image, const QString& toolTip) override;
    void setMenu(QMenu* menu) override;
    [[nodiscard]] QRect geometry() const override;
    void onClick(std::function<void(Click)> handler) override;

  private:
    QSystemTrayIcon icon_;
};

}  // namespace cobaltine
