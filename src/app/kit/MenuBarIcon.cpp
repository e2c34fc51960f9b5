/*
 * Lays out the tray image in points, then paints it at the device's pixel ratio. menuBarIconLayout
 * places the texts with y growing upwards; menuBarIcon sizes the image from that layout and turns
 * y over while drawing. The glyph is scaled from its design square and keeps its place at the left
 * whatever the texts. Measuring and drawing must use the same fonts and the tabular helpers, or
 * the right alignment drifts.
 */
#include "app/kit/MenuBarIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/kit/KitFont.h"
#include "app/kit/TabularDigits.h"

namespace cobaltine {

namespace {

constexpr qreal glyphWidth = 18;
// 18 / 100 = 0.18, so the wheel's design rectangle 31, 22, 20, 20 becomes 5.58, 3.96, 3.6, 3.6 in
// points.
constexpr qreal scale = menuBarIconHeight / mouseGlyphDesignSize;

QRectF scaled(const QRectF& design) {
    return {design.x() * scale, design.y() * scale, design.width() * scale,
            design.height() * scale};
}

}  // namespace

QFont menuBarLevelFont() {
    return kitFont(8.5, QFont::Medium);
}

QFont menuBarTitleFont() {
    return kitFont(12, QFont::Medium);
}

MenuBarIconLayout menuBarIconLayout(const std::vector<QString>& levels, const QString& title) {
    MenuBarIconLayout layout;
    const QFontMetricsF metrics(menuBarLevelFont());
    qreal x = glyphWidth;
    for (std::size_t first = 0; first < levels.size(); first += 2) {
        // The cap lets an odd count end in a column with one text: five levels give the pairs 0
        // and 1, 2 and 3, then 4 alone.
        const std::size_t end = std::min(first + 2, levels.size());
        qreal columnWidth = 0;
        for (std::size_t i = first; i < end; ++i)
            columnWidth = std::max(columnWidth, std::ceil(tabularWidth(metrics, levels[i])));
        // From here x is the column's right edge, and each text is set back from it by its own
        // width. Widths of 14.2 and 9.6 make a column 15 wide: x goes from 18 to 37, and the texts
        // start at 22.8 and 27.4.
        x += menuBarColumnGap + columnWidth;
        for (std::size_t i = first; i < end; ++i) {
            const qreal width = tabularWidth(metrics, levels[i]);
            // The upper text sits at half the height less one, the lower one just below zero.
            const qreal y = i == first ? menuBarIconHeight / 2 - 1 : -1;
            layout.texts.push_back({levels[i], QPointF(x - width, y), width});
        }
    }
    // No gap is added before the title. After the glyph there is room already: its body ends at 78
    // of 100 units, 14.04 of the 18 points.
    if (!title.isEmpty()) {
        const QFontMetricsF titleMetrics(menuBarTitleFont());
        const qreal width = tabularWidth(titleMetrics, title);
        layout.title = MenuBarIconLayout::Text{
            title, QPointF(x, (menuBarIconHeight - titleMetrics.height()) / 2), width};
        x += std::ceil(width);
    }
    layout.size = QSizeF(x, menuBarIconHeight);
    return layout;
}

QRectF menuBarWheel() {
    return scaled(mouseGlyphWheel);
}

QPainterPath menuBarGlyph() {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(scaled(mouseGlyphBody), mouseGlyphBodyRadius * scale,
                        mouseGlyphBodyRadius * scale);
    path.addEllipse(menuBarWheel());
    return path;
}

QColor menuBarLabelColor(bool isDark) {
    return isDark ? QColor(255, 255, 255, 217) : QColor(0, 0, 0, 217);  // 85 % opaque
}

QColor menuBarChargingColor() {
    return {255, 204, 0};
}

QImage menuBarIcon(bool charging, const std::vector<QString>& levels, const QString& title,
                   const QColor& label, qreal devicePixelRatio) {
    const MenuBarIconLayout layout = menuBarIconLayout(levels, title);
    // Rounded up so that no edge is lost: 37 by 18 points at a ratio of 1.25 is 46.25 by 22.5, so
    // 47 by 23 pixels.
    const QSize pixels(static_cast<int>(std::ceil(layout.size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(layout.size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(label);
    const auto draw = [&](const MenuBarIconLayout::Text& text, const QFont& font) {
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        // From the lower-left corner of the text's line to its baseline.
        const qreal baseline = menuBarIconHeight - text.origin.y() - metrics.descent();
        drawTabular(painter, QPointF(text.origin.x(), baseline), text.text);
    };
    for (const auto& text : layout.texts)
        draw(text, menuBarLevelFont());
    if (layout.title) draw(*layout.title, menuBarTitleFont());

    painter.fillPath(menuBarGlyph(), label);
    if (charging) {
        QPainterPath wheel;
        wheel.addEllipse(menuBarWheel());
        painter.fillPath(wheel, menuBarChargingColor());
    }
    return image;
}

}  // namespace cobaltine
