#pragma once
// StatusIcon: keeps the last drawn `Icon` and draws a new image only when the icon changes. The
// shell's render pass hands it each newly computed icon; `show` puts the image and the tooltip
// (the title, without its leading space) on the tray item.
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "app/kit/Icon.h"

namespace cobaltine {

class StatusIcon {
  public:
    using Show = std::function<void(const QImage& image, const QString& toolTip)>;

    explicit StatusIcon(Show show, qreal devicePixelRatio = 2);

    // Draws and shows `icon` unless it equals the one drawn last; says whether it drew.
    bool update(const Icon& icon);

    [[nodiscard]] const std::optional<Icon>& drawn() const { return drawn_; }

  private:
    Show show_;
    qreal devicePixelRatio_;
    std::optional<Icon> drawn_;
};

}  // namespace cobaltine
