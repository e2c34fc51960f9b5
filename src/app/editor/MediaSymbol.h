#pragma once
// MediaSymbol: the legends of the media keys (previous, play/pause, next, mute, volume down and
// up) drawn as outlines of their own, for a desktop whose fonts have no glyph of these symbols,
// which would otherwise show as empty boxes.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace cobaltine {

class MediaSymbol {
  public:
    // Whether `font`, with the fallbacks Qt picks for it, has a glyph for every character of
    // `text`.
    [[nodiscard]] static bool fontDraws(const QString& text, const QFont& font);
    // Whether `legend` is a media symbol this class draws.
    [[nodiscard]] static bool isKnown(const QString& legend);
    // Draws the media symbol `legend` centred in `area`, `size` high (less when the area is too
    // narrow for it), in `colour`; false (and nothing drawn) when it is not one.
    static bool draw(QPainter& painter, const QString& legend, const QRectF& area, qreal size,
                     const QColor& colour);
};

}  // namespace cobaltine
