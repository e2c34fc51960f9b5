/*
 * Sizes and paints one segment from its check state, which picks the label's weight, the capsule
 * fill and the pen. The size hint and the painting both measure through `labelFont` and
 * `tabularWidth`, so the drawn label fits the size the layout was asked for. Colours are read from
 * the current theme at each paint and not kept.
 */
#include "app/kit/SegmentButton.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/TabularDigits.h"

namespace cobaltine {

SegmentButton::SegmentButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

void SegmentButton::setSelected(bool selected) {
    if (selected == isChecked()) return;
    setChecked(selected);
    updateGeometry();  // the selected weight is wider
}

QFont SegmentButton::labelFont() const {
    return kitFont(11, isChecked() ? QFont::DemiBold : QFont::Medium);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // Rounded up so no part of a pixel is lost: a label 20.3 wide needs 20.3 + 14 = 34.3 and asks
    // for 35.
    return {static_cast<int>(std::ceil(tabularWidth(metrics, text()) + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

void SegmentButton::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    const QRectF area(rect());
    if (isChecked()) {
        QPainterPath capsule;
        capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
        painter.fillPath(capsule, theme.chip);
    }
    painter.setFont(labelFont());
    // The Active group is named outright, so a disabled segment fades through the opacity alone
    // and not through a disabled palette colour as well.
    painter.setPen(isChecked() ? palette().color(QPalette::Active, QPalette::WindowText)
                               : theme.secondary);
    const QFontMetricsF metrics(painter.font());
    const qreal width = tabularWidth(metrics, text());
    // `drawTabular` wants a baseline, not a top: with ascent 10 and descent 4 it lies 3 below the
    // centre, so the text reaches 7 to either side.
    const QPointF origin(area.center().x() - width / 2,
                         area.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    drawTabular(painter, origin, text());
}

}  // namespace cobaltine
