#include "app/kit/StatusIcon.h"

#include "app/kit/MenuBarIcon.h"

namespace cobaltine {

StatusIcon::StatusIcon(Show show, qreal devicePixelRatio)
    : show_(std::move(show)), devicePixelRatio_(devicePixelRatio) {}

bool StatusIcon::update(const Icon& icon) {
    if (drawn_ == icon) return false;
    drawn_ = icon;
    const QImage image = menuBarIcon(icon.isCharging, icon.levels, icon.title,
                                     menuBarLabelColor(icon.isDark), devicePixelRatio_);
    if (show_) show_(image, icon.title.trimmed());
    return true;
}

}  // namespace cobaltine
