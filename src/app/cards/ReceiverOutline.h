#pragma once
// ReceiverOutline: the body of a wireless receiver as drawn in the receiver card: a half-disc
// dome as wide as the rectangle, standing on a short base whose bottom corners are rounded by
// two quadratic curves, closed by a straight bottom edge.
#include <QPainterPath>
#include <QRectF>

namespace cobaltine {

[[nodiscard]] QPainterPath receiverOutline(const QRectF& rect);

}  // namespace cobaltine
