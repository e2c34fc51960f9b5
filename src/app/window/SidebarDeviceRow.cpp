/*
 * Draws a device's row: a mark at the left, the name, and the battery text at the right. The mark
 * and battery have fixed claims on the width, and the name gets the rest, first by shrinking its
 * font and then by eliding. Painting, the tool tip and `isWhole` all go through the same
 * `shownName`, so they agree on whether the name is cut.
 */
#include "app/window/SidebarDeviceRow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/ShrunkFont.h"
#include "app/kit/TabularDigits.h"

namespace cobaltine {

SidebarDeviceRow::SidebarDeviceRow(std::string id, const QString& name, QWidget* parent)
    : SidebarRow(name, parent), id_(std::move(id)) {
    setText(name);
}

void SidebarDeviceRow::setBattery(const QString& text) {
    // Renders set the battery each time, so an equal text ends here without a new layout or
    // repaint.
    if (text == battery_) return;
    battery_ = text;
    setAccessibleDescription(text);
    // A longer reading leaves less room for the name, which may now be cut.
    updateTip();
    updateGeometry();
    update();
}

QFont SidebarDeviceRow::batteryFont() {
    return kitFont(fontSize);
}

// The width the name cannot have: the mark, a spacing on each side of the name and the smallest
// free space, plus one more spacing and the digits when there is a reading.
qreal SidebarDeviceRow::fixedWidth() const {
    qreal width = markSize + spacing + spacing + minimumSpace;
    if (!battery_.isEmpty())
        width += spacing + tabularWidth(QFontMetricsF(batteryFont()), battery_);
    return width;
}

int SidebarDeviceRow::nameWidth() const {
    // Rounded down so the name does not reach into the fixed part: 150.8 - 60.5 = 90.3 gives 90. A
    // row narrower than its fixed part gives 0, not a negative width.
    return std::max(0, static_cast<int>(std::floor(content().width() - fixedWidth())));
}

QFont SidebarDeviceRow::nameFont() const {
    return shrunkFont(text(), labelFont(), nameWidth(), KitLabel::smallestScale);
}

QString SidebarDeviceRow::shownName() const {
    // Measured in the already shrunk font, so the name is elided only if it is still too wide at
    // the smallest scale.
    return QFontMetrics(nameFont()).elidedText(text(), Qt::ElideRight, nameWidth());
}

bool SidebarDeviceRow::isWhole() const {
    return shownName() == text();
}

void SidebarDeviceRow::updateTip() {
    const QString tip = isWhole() ? QString() : text();
    // This runs on every paint and resize, so the tip is set only when it differs.
    if (toolTip() != tip) setToolTip(tip);
}

void SidebarDeviceRow::resizeEvent(QResizeEvent* event) {
    SidebarRow::resizeEvent(event);
    updateTip();
}

QSizeF SidebarDeviceRow::contentSize() const {
    const QFontMetricsF metrics(labelFont());
    // Asks for the name's full width in the unshrunk font; shrinking is for rows that get less
    // than this.
    return {fixedWidth() + metrics.horizontalAdvance(text()), std::max(markSize, metrics.height())};
}

void SidebarDeviceRow::paintEvent(QPaintEvent*) {
    // The mark changes the name's weight, and so whether it fits.
    updateTip();
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, theme.cardFill);
    const QRectF area = content();

    const QRectF mark(area.left(), area.center().y() - markSize / 2, markSize, markSize);
    // Unmarked rows keep the circle's place empty, so names line up whichever row is marked.
    if (isMarked()) {
        QPainterPath circle;
        circle.addEllipse(mark);
        painter.fillPath(circle, theme.accent);
    }

    painter.setFont(nameFont());
    const QRectF name(mark.right() + spacing, area.top(), nameWidth(), area.height());
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownName());

    if (!battery_.isEmpty()) {
        painter.setFont(batteryFont());
        const QFontMetricsF digits(painter.font());
        const qreal width = tabularWidth(digits, battery_);
        // `origin` is on the baseline, so the text is centred by its ascent and descent. With 10
        // and 4 the baseline lies 3 below the middle, and the text reaches 7 above and 7 below it.
        const QPointF origin(area.right() - width,
                             area.center().y() + (digits.ascent() - digits.descent()) / 2);
        painter.setPen(theme.secondary);
        drawTabular(painter, origin, battery_);
    }
}

}  // namespace cobaltine
