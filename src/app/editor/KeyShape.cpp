/*
 * Builds a key's outline by joining the rounded rectangles that `rectangles` gives.
 */
#include "app/editor/KeyShape.h"

namespace cobaltine {

std::vector<QRectF> KeyShape::rectangles(const QRectF& rect) const {
    if (inset <= 0) return {rect};
    return {QRectF(rect.left(), rect.top(), rect.width(), top),
            QRectF(rect.left() + inset, rect.top(), rect.width() - inset, rect.height())};
}

QPainterPath KeyShape::path(const QRectF& rect) const {
    QPainterPath outline;
    for (const QRectF& part : rectangles(rect)) {
        QPainterPath rounded;
        rounded.addRoundedRect(part, cornerRadius, cornerRadius);
        // United, not just added: under the path's default odd-even fill, the overlap of band and
        // body would stay empty.
        outline = outline.united(rounded);
    }
    return outline;
}

}  // namespace cobaltine
