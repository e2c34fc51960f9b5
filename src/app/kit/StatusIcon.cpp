/*
 * Compares the icon and the tooltip separately with the copies kept from earlier calls and
 * forwards what differs.
 */
#include "app/kit/StatusIcon.h"

#include "app/kit/MenuBarIcon.h"
#include "app/kit/TrayIconImage.h"

namespace cobaltine {

StatusIcon::StatusIcon(Show show) : show_(std::move(show)) {}

bool StatusIcon::update(const Icon& icon, const TrayToolTip& toolTip) {
    if (toolTip_ != toolTip) {
        toolTip_ = toolTip;
        if (show_.toolTip) show_.toolTip(toolTip);
    }
    if (drawn_ == icon) return false;
    // Recorded even without an image callback, so the result still tells of a change.
    drawn_ = icon;
    if (show_.image) show_.image(trayIcon(icon.isCharging, menuBarLabelColor(icon.isDark)));
    return true;
}

}  // namespace cobaltine
