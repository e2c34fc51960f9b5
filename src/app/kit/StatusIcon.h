#pragma once
// StatusIcon: keeps the last drawn `Icon` and draws a new image only when the icon changes. The
// shell's render pass hands it each newly computed icon with its tooltip; `Show` puts the square
// image (every size of it) and, when it changed, the tooltip on the tray item.
#include <QIcon>
#include <functional>
#include <optional>

#include "app/kit/Icon.h"
#include "app/kit/TrayToolTip.h"

namespace cobaltine {

class StatusIcon {
  public:
    struct Show {
        std::function<void(const QIcon& image)> image;
        std::function<void(const TrayToolTip& toolTip)> toolTip;
    };

    explicit StatusIcon(Show show);

    // Draws and shows `icon` unless it equals the one drawn last, and shows `toolTip` unless it
    // equals the one shown last; says whether it drew.
    bool update(const Icon& icon, const TrayToolTip& toolTip);

    [[nodiscard]] const std::optional<Icon>& drawn() const { return drawn_; }

  private:
    Show show_;
    std::optional<Icon> drawn_;
    std::optional<TrayToolTip> toolTip_;
};

}  // namespace cobaltine
