/*
 * Gives a sidebar row its size, font and background from the button's checked state, which serves
 * as the mark. Derived rows supply contentSize(), which sizeHint() pads, and paint within
 * content() over paintBackground().
 */
#include "app/window/SidebarRow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/kit/KitFont.h"

namespace cobaltine {

SidebarRow::SidebarRow(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SidebarRow::setMarked(bool marked) {
    // An unchanged mark costs no new layout or repaint.
    if (marked == isChecked()) return;
    setChecked(marked);
    updateGeometry();  // the marked weight is wider
    update();
}

QFont SidebarRow::labelFont() const {
    return kitFont(fontSize, isChecked() ? QFont::DemiBold : QFont::Normal);
}

QSize SidebarRow::sizeHint() const {
    const QSizeF size = contentSize();
    // Rounded up so that a fraction of a pixel does not cut the text: a content of 100.2 by 16
    // asks for 117 by 28.
    return {static_cast<int>(std::ceil(size.width() + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(size.height() + 2 * verticalPadding))};
}

QSize SidebarRow::minimumSizeHint() const {
    // The padding alone, 16 wide, so a layout may squeeze the content down to nothing.
    return {static_cast<int>(2 * horizontalPadding), sizeHint().height()};
}

QRectF SidebarRow::content() const {
    return QRectF(rect()).adjusted(horizontalPadding, verticalPadding, -horizontalPadding,
                                   -verticalPadding);
}

void SidebarRow::paintBackground(QPainter& painter, const QColor& fill) const {
    if (!isChecked()) return;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(path, fill);
}

}  // namespace cobaltine
