#pragma once
// The sister brand's logo, a lantern, as a path designed in a 32 by 32 square with its origin at
// the top left and scaled to the rectangle's width and height (no offset: draw it inside a frame
// that starts at the origin). Filled with the even-odd rule its inner contours are holes.
#include <QPainterPath>
#include <QRectF>

namespace cobaltine {

[[nodiscard]] QPainterPath lanternlyLogo(const QRectF& rect);

}  // namespace cobaltine
