#pragma once
// TrayItem: the status item as the shell sees it: an image with a tooltip, a context menu the
// tray host shows on a right click, where it sits on screen, and its clicks. The application uses
// the desktop's tray (SystemTrayItem); tests click a stand-in.
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QMenu;

namespace cobaltine {

class TrayItem {
  public:
    enum class Click { left, right };

    virtual ~TrayItem() = default;

    // Whether a tray host shows the item.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    virtual void show() = 0;
    virtual void setImage(const QImage& image, const QString& toolTip) = 0;
    // The menu of a right click; the tray host opens it itself.
    virtual void setMenu(QMenu* menu) = 0;
    // The item's place on screen; empty when the host does not say.
    [[nodiscard]] virtual QRect geometry() const = 0;
    virtual void onClick(std::function<void(Click)> handler) = 0;
};

}  // namespace cobaltine
