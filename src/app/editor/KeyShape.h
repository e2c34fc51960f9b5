#pragma once
// KeyShape: the outline of a key cap: a rounded rectangle (radius 5), or for a key whose lower
// part is narrower than its top row (an ISO Return) the union of two rounded rectangles: the
// top band over the full width, `top` high, and the body starting `inset` from the left edge,
// over the full height.
#include <QPainterPath>
#include <QRectF>
#include <vector>

namespace cobaltine {

struct KeyShape {
    static constexpr qreal cornerRadius = 5;

    qreal inset = 0;
    qreal top = 0;

    // The two rectangles the outline joins; one without an inset.
    [[nodiscard]] std::vector<QRectF> rectangles(const QRectF& rect) const;
    [[nodiscard]] QPainterPath path(const QRectF& rect) const;
};

}  // namespace cobaltine
