#include "app/window/SidebarDeviceRow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/TabularDigits.h"

namespace cobaltine {

SidebarDeviceRow::SidebarDeviceRow(std::string id, const QString& name, QWidget* parent)
    : SidebarRow(name, parent), id_(std::move(id)) {
    setText(name);
}

void SidebarDeviceRow::setBattery(const QString& text) {
    if (text == battery_) return;
    battery_ = text;
    setAccessibleDescription(text);
    updateGeometry();
    update();
}

QFont SidebarDeviceRow::batteryFont() {
    return kitFont(fontSize);
}

qreal SidebarDeviceRow::fixedWidth() const {
    qreal width = markSize + spacing + spacing + minimumSpace;
    if (!battery_.isEmpty())
        width += spacing + tabularWidth(QFontMetricsF(batteryFont()), battery_);
    return width;
}

QSizeF SidebarDeviceRow::contentSize() const {
    const QFontMetricsF metrics(labelFont());
    return {fixedWidth() + metrics.horizontalAdvance(text()), std::max(markSize, metrics.height())};
}

void SidebarDeviceRow::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, theme.cardFill);
    const QRectF area = content();

    const QRectF mark(area.left(), area.center().y() - markSize / 2, markSize, markSize);
    if (isMarked()) {
        QPainterPath circle;
        circle.addEllipse(mark);
        painter.fillPath(circle, theme.accent);
    }

    painter.setFont(labelFont());
    const QFontMetricsF metrics(painter.font());
    const qreal nameWidth = std::max<qreal>(0, area.width() - fixedWidth());
    const QRectF name(mark.right() + spacing, area.top(), nameWidth, area.height());
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(text(), Qt::ElideRight, nameWidth));

    if (!battery_.isEmpty()) {
        painter.setFont(batteryFont());
        const QFontMetricsF digits(painter.font());
        const qreal width = tabularWidth(digits, battery_);
        const QPointF origin(area.right() - width,
                             area.center().y() + (digits.ascent() - digits.descent()) / 2);
        painter.setPen(theme.secondary);
        drawTabular(painter, origin, battery_);
    }
}

}  // namespace cobaltine
