#pragma once
// TrayItem: the status item as the shell sees it: a square image with a tooltip, a context menu
// the tray host shows on a right click, where it sits on screen, its clicks, and the colour
// scheme of the desktop whose panel shows it. The application uses the desktop's tray
// (SystemTrayItem); tests click a stand-in.
#include <QIcon>
#include <QRect>
#include <functional>

#include "app/kit/ColorScheme.h"
#include "app/kit/TrayToolTip.h"

class QMenu;

namespace cobaltine {

class TrayItem {
  public:
    enum class Click { left, right };

    virtual ~TrayItem() = default;

    // Whether a tray host shows the item.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    virtual void show() = 0;
    virtual void setImage(const QIcon& image) = 0;
    virtual void setToolTip(const TrayToolTip& toolTip) = 0;
    // The menu of a right click; the tray host opens it itself.
    virtual void setMenu(QMenu* menu) = 0;
    // The item's place on screen; empty when the host does not say.
    [[nodiscard]] virtual QRect geometry() const = 0;
    virtual void onClick(std::function<void(Click)> handler) = 0;
    // The desktop's colour scheme, which the panel follows, not the application's appearance;
    // an observed read, so a tracked pass hears of its change.
    [[nodiscard]] virtual ColorScheme panelScheme() const = 0;
};

}  // namespace cobaltine
