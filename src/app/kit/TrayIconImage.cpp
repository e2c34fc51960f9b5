#include "app/kit/TrayIconImage.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

#include "app/kit/MenuBarIcon.h"

namespace cobaltine {

namespace {

// A design length on a square of `pixels`, rounded to a whole pixel.
int snapped(qreal design, int pixels) {
    return static_cast<int>(std::lround(design * pixels / mouseGlyphDesignSize));
}

QRect snappedRect(const QRectF& design, int pixels) {
    const int left = snapped(design.left(), pixels);
    const int top = snapped(design.top(), pixels);
    return {QPoint(left, top),
            QPoint(snapped(design.right(), pixels) - 1, snapped(design.bottom(), pixels) - 1)};
}

}  // namespace

TrayGlyphGeometry TrayGlyphGeometry::of(int pixels) {
    TrayGlyphGeometry geometry{snappedRect(mouseGlyphBody, pixels),
                               snappedRect(mouseGlyphWheel, pixels)};
    // Below three pixels a hole reads as a smudge; the wheel keeps its top-left corner.
    const int wheel = std::max(3, geometry.wheel.width());
    geometry.wheel.setSize(QSize(wheel, wheel));
    // The wheel sits left of the middle; at the smallest sizes that leaves under two pixels of
    // the curved body beside it and the hole runs into the outline, so it moves right.
    const int leftmost = geometry.body.left() + 2;
    if (geometry.wheel.left() < leftmost) geometry.wheel.moveLeft(leftmost);
    return geometry;
}

QImage trayIconImage(int pixels, bool charging, const QColor& label) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const TrayGlyphGeometry geometry = TrayGlyphGeometry::of(pixels);
    const QRectF body(geometry.body);
    const QRectF wheel(geometry.wheel);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath glyph;
    glyph.setFillRule(Qt::OddEvenFill);
    const qreal radius = body.width() / 2;
    glyph.addRoundedRect(body, radius, radius);
    glyph.addEllipse(wheel);
    painter.fillPath(glyph, label);
    if (charging) {
        QPainterPath hole;
        hole.addEllipse(wheel);
        painter.fillPath(hole, menuBarChargingColor());
    }
    return image;
}

QIcon trayIcon(bool charging, const QColor& label) {
    QIcon icon;
    for (const int pixels : trayIconSizes)
        icon.addPixmap(QPixmap::fromImage(trayIconImage(pixels, charging, label)));
    return icon;
}

}  // namespace cobaltine
