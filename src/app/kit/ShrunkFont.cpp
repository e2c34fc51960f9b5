/*
 * Finds a size by trial: a scale fits when eliding the text at that size leaves it unchanged, and
 * bisection then narrows the gap between a fit and a miss.
 */
#include "app/kit/ShrunkFont.h"

#include <QFontMetrics>
#include <algorithm>

namespace cobaltine {

QFont scaledFont(QFont font, qreal scale) {
    // A font sized in pixels reports -1 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    return font;
}

QFont shrunkFont(const QString& text, const QFont& font, int width, qreal smallest) {
    const auto fitsAt = [&](qreal scale) {
        return QFontMetrics(scaledFont(font, scale)).elidedText(text, Qt::ElideRight, width) ==
               text;
    };
    if (fitsAt(1.0)) return font;
    if (!fitsAt(smallest)) return scaledFont(font, smallest);
    // `fits` stays a scale that fits and `tooWide` one that does not. Ten halvings cut the gap to
    // 1/1024: from 0.5 to about 0.0005.
    qreal fits = smallest;
    qreal tooWide = 1.0;
    for (int step = 0; step < 10; ++step) {
        const qreal middle = (fits + tooWide) / 2;
        (fitsAt(middle) ? fits : tooWide) = middle;
    }
    return scaledFont(font, fits);
}

}  // namespace cobaltine
