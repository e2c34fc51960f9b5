#pragma once
// Text with digits of equal width, so that numbers that change ("100", "111") keep their place:
// every decimal digit takes the width of the font's widest digit and sits centred in it; other
// characters keep their own widths. Used where the design asks for monospaced digits (segment
// labels, the tray icon's levels), whatever the desktop's font does with its digits.
#include <QFontMetricsF>
#include <QPainter>
#include <QString>

namespace cobaltine {

[[nodiscard]] qreal tabularWidth(const QFontMetricsF& metrics, const QString& text);

// Draws `text` with its baseline starting at `origin`, in the painter's font and pen.
void drawTabular(QPainter& painter, QPointF origin, const QString& text);

}  // namespace cobaltine
