/*
 * Cuts a text into runs of digits and of other characters and gives each digit a cell of equal
 * width. Measuring and drawing walk the same runs with the same cell, so `tabularWidth` equals the
 * distance `drawTabular` advances, provided the metrics belong to the painter's font.
 */
#include "app/kit/TabularDigits.h"

#include <algorithm>

namespace cobaltine {

namespace {

// Only ASCII digits count; digits of other scripts keep their own widths.
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

qreal digitWidth(const QFontMetricsF& metrics) {
    qreal widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    return widest;
}

// Calls `visit(run, isDigits)` for each stretch of digits and of other characters, in order.
template <class Visit>
void eachRun(const QString& text, Visit visit) {
    // "12%5" is visited as "12", "%", "5", and an empty text not at all. The character at `start`
    // matches itself, so each round moves on by at least one.
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = isDigit(text[start]);
        qsizetype end = start;
        while (end < text.size() && isDigit(text[end]) == digits)
            ++end;
        visit(text.mid(start, end - start), digits);
        start = end;
    }
}

}  // namespace

qreal tabularWidth(const QFontMetricsF& metrics, const QString& text) {
    const qreal cell = digitWidth(metrics);
    qreal width = 0;
    eachRun(text, [&](const QString& run, bool digits) {
        // With a cell of 7 and a percent sign 10 wide, "25%" measures 2 * 7 + 10 = 24.
        width += digits ? cell * static_cast<qreal>(run.size()) : metrics.horizontalAdvance(run);
    });
    return width;
}

void drawTabular(QPainter& painter, QPointF origin, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const qreal cell = digitWidth(metrics);
    qreal x = origin.x();
    eachRun(text, [&](const QString& run, bool digits) {
        if (!digits) {
            painter.drawText(QPointF(x, origin.y()), run);
            x += metrics.horizontalAdvance(run);
            return;
        }
        for (QChar digit : run) {
            const qreal own = metrics.horizontalAdvance(digit);
            // Half the spare room goes on the left: a digit 5 wide in a cell of 7 starts 1 further
            // in.
            painter.drawText(QPointF(x + (cell - own) / 2, origin.y()), QString(digit));
            x += cell;
        }
    });
}

}  // namespace cobaltine
