#include "app/kit/LanternlyLogo.h"

#include <QTransform>

namespace cobaltine {

QPainterPath lanternlyLogo(const QRectF& rect) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    // The ring to carry it by, with its hole.
    path.addEllipse(QPointF(16, 4.5), 4, 3.2);
    path.addEllipse(QPointF(16, 4.5), 2.2, 1.6);
    // The cap.
    path.moveTo(9.5, 8);
    path.lineTo(22.5, 8);
    path.lineTo(25, 10.8);
    path.lineTo(7, 10.8);
    path.closeSubpath();
    // The glass, its window cut out, and the flame standing in the window.
    path.addRoundedRect(QRectF(8, 11.5, 16, 15.5), 3.5, 3.5);
    path.addEllipse(QPointF(16, 19.2), 4.6, 5.6);
    path.moveTo(16, 15.2);
    path.cubicTo(18.6, 18.2, 18.4, 22.8, 16, 23.2);
    path.cubicTo(13.6, 22.8, 13.4, 18.2, 16, 15.2);
    path.closeSubpath();
    // The base.
    path.addRoundedRect(QRectF(6.5, 27.6, 19, 2.8), 1.4, 1.4);
    return QTransform::fromScale(rect.width() / 32, rect.height() / 32).map(path);
}

}  // namespace cobaltine
