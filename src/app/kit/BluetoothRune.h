#pragma once
// The Bluetooth rune as an open path of six points in the rectangle it is drawn in: only ever
// stroked, never filled.
#include <QPainterPath>
#include <QRectF>

namespace cobaltine {

[[nodiscard]] QPainterPath bluetoothRune(const QRectF& rect);

// The largest rectangle of the rune's proportions (0.6 wide to 1 high) centred in `space`.
[[nodiscard]] QRectF runeFrame(const QRectF& space);

}  // namespace cobaltine
