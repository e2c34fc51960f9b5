#pragma once
// PendingMark: the orange dot the input editor puts on a slot whose edit is not written yet.
#include <QColor>
#include <QPainter>
#include <QRectF>

namespace cobaltine {

inline QColor pendingColour() {
    return {255, 149, 0};
}

inline void drawPendingMark(QPainter& painter, const QRectF& circle) {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(pendingColour());
    painter.drawEllipse(circle);
    painter.restore();
}

}  // namespace cobaltine
