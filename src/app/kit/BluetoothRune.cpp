/*
 * Scales a fixed set of points into a rectangle to give the rune's path; `runeFrame` finds a
 * rectangle that keeps its proportions.
 */
#include "app/kit/BluetoothRune.h"

#include <algorithm>
#include <array>

namespace cobaltine {

QPainterPath bluetoothRune(const QRectF& rect) {
    // Fractions of the width from the left and of the height from the top.
    constexpr std::array<QPointF, 6> points{{
        {0, 0.28},
        {1, 0.72},
        {0.5, 1},
        {0.5, 0},
        {1, 0.28},
        {0, 0.72},
    }};
    auto at = [&](QPointF p) {
        return QPointF(rect.left() + p.x() * rect.width(), rect.top() + p.y() * rect.height());
    };
    QPainterPath path(at(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(at(points[i]));
    return path;
}

QRectF runeFrame(const QRectF& space) {
    constexpr qreal ratio = 0.6;
    // The tighter side decides: a space of 30 by 40 gives 24 by 40, limited by height, and one of
    // 12 by 40 gives 12 by 20, limited by width.
    const qreal height = std::min(space.height(), space.width() / ratio);
    QRectF frame(0, 0, height * ratio, height);
    frame.moveCenter(space.center());
    return frame;
}

}  // namespace cobaltine
