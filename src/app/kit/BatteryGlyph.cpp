/*
 * Draws the battery from a stored fraction and charging flag, back to front: case, fill, bolt,
 * terminal. `setCharge` keeps the fraction as given and asks for a repaint; it is brought into
 * range only where the fill's width and colour are worked out. Both go through `usable`, so they
 * agree on a fraction that is not a number.
 */
#include "app/kit/BatteryGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/GlyphAccessibility.h"
#include "app/kit/SystemSymbol.h"

namespace cobaltine {

namespace {

const QColor systemYellow(255, 204, 0);
constexpr int boltExtent = 16;  // the bolt symbol at 14 pt bold

// Needed above all by `isLow`: a comparison with NaN is false, so an unknown charge would
// otherwise get the `positive` colour.
double usable(double fraction) {
    return std::isnan(fraction) ? 0.0 : fraction;
}

}  // namespace

BatteryGlyph::BatteryGlyph(double fraction, bool isCharging, QWidget* parent)
    : QWidget(parent), fraction_(fraction), isCharging_(isCharging) {
    setFixedSize(width, height);
    installGlyphAccessibility();
}

void BatteryGlyph::setCharge(double fraction, bool isCharging) {
    fraction_ = fraction;
    isCharging_ = isCharging;
    update();
}

qreal BatteryGlyph::fillWidth(double fraction) {
    // With a fill area of 66, a fraction of 0.5 gives 33, while 0.05 gives 3.3 and is raised to 6.
    return std::max(minimumFill, fillAreaWidth * std::clamp(usable(fraction), 0.0, 1.0));
}

bool BatteryGlyph::isLow(double fraction) {
    return usable(fraction) < 0.2;
}

void BatteryGlyph::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF body(0, 0, caseWidth, height);
    // The pen reaches half its width to either side of the path, so the path moves in by 0.75 and
    // its radius drops to 7.25; the outer edge then keeps the radius of 8.
    const qreal inset = lineWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(body.adjusted(inset, inset, -inset, -inset), caseRadius - inset,
                           caseRadius - inset);
    painter.setPen(QPen(theme.secondary, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);

    const QRectF area = body.adjusted(fillInset, fillInset, -fillInset, -fillInset);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(area.topLeft(), QSizeF(fillWidth(fraction_), area.height())),
                        fillRadius, fillRadius);
    painter.fillPath(fill, isLow(fraction_) ? theme.accent : theme.positive);

    if (isCharging_) {
        const QPixmap bolt =
            symbolPixmap("bolt.fill", boltExtent, systemYellow, devicePixelRatioF());
        painter.drawPixmap(
            QPointF(body.center().x() - boltExtent / 2.0, body.center().y() - boltExtent / 2.0),
            bolt);
    }

    // The terminal starts at x = 73 + 2 = 75 and ends at 78, the widget's right edge; vertically
    // it starts at (34 - 11) / 2 = 11.5.
    QRectF cap(QPointF(caseWidth + spacing, (height - terminal.height()) / 2), terminal);
    QPainterPath capsule;
    capsule.addRoundedRect(cap, terminal.width() / 2, terminal.width() / 2);
    painter.fillPath(capsule, theme.secondary);
}

}  // namespace cobaltine
