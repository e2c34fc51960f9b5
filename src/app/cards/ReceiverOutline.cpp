#include "app/cards/ReceiverOutline.h"

namespace cobaltine {

QPainterPath receiverOutline(const QRectF& rect) {
    const qreal w = rect.width();
    const qreal domeCentreY = rect.top() + w / 2;
    QPainterPath path;
    path.moveTo(rect.left() + 7, rect.bottom());
    path.quadTo(QPointF(rect.left(), rect.bottom()), QPointF(rect.left(), domeCentreY));
    // From the left end over the top point to the right end: clockwise on screen, which Qt
    // counts as a negative sweep.
    path.arcTo(QRectF(rect.left(), rect.top(), w, w), 180, -180);
    path.quadTo(QPointF(rect.right(), rect.bottom()), QPointF(rect.right() - 7, rect.bottom()));
    path.closeSubpath();
    return path;
}

}  // namespace cobaltine
