/*
 * Recognises the six media legends and paints them as vector shapes instead of text. An exact
 * string comparison turns a legend into a shape, and both the query and the drawing go through
 * that one lookup, so they agree on what is known. Drawing derives every measure from one height,
 * centres the symbol in the area and restores the painter's state at the end. The glyph test is
 * separate: it lays the text out as Qt would and looks for missing glyphs, leaving the choice
 * between font and shape to the caller.
 */
#include "app/editor/MediaSymbol.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <optional>

namespace cobaltine {

namespace {

// The order must match the symbol table in mediaShapeOf, which casts a table index to this type.
enum class MediaShape { previous, playPause, next, mute, volumeDown, volumeUp };

// The whole legend must equal one symbol; extra text, or a variation selector after it, gives no
// shape.
std::optional<MediaShape> mediaShapeOf(const QString& legend) {
    const QString symbols[] = {QStringLiteral("\u23EE"),        QStringLiteral("\u23EF"),
                               QStringLiteral("\u23ED"),        QString::fromUtf8("\U0001F507"),
                               QString::fromUtf8("\U0001F509"), QString::fromUtf8("\U0001F50A")};
    // Index 4, for example, is U+1F509 and becomes volumeDown. The bound is the table's length, so
    // a new symbol needs an enumerator, a table entry and a larger bound.
    for (int i = 0; i < 6; ++i)
        if (legend == symbols[i]) return static_cast<MediaShape>(i);
    return std::nullopt;
}

// A triangle pointing right (or left) in the box of `left`, `top`, `width`, `height`.
QPainterPath mediaTriangle(qreal left, qreal top, qreal width, qreal height, bool pointsRight) {
    QPainterPath path;
    if (pointsRight) {
        path.moveTo(left, top);
        path.lineTo(left + width, top + height / 2);
        path.lineTo(left, top + height);
    } else {
        path.moveTo(left + width, top);
        path.lineTo(left, top + height / 2);
        path.lineTo(left + width, top + height);
    }
    path.closeSubpath();
    return path;
}

}  // namespace

// Glyph runs exist only once a line has been laid out, and they include the fallback fonts. Glyph
// index 0 is the font's missing-glyph box. Text that yields no glyphs counts as drawable.
bool MediaSymbol::fontDraws(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return false;
    return true;
}

bool MediaSymbol::isKnown(const QString& legend) {
    return mediaShapeOf(legend).has_value();
}

bool MediaSymbol::draw(QPainter& painter, const QString& legend, const QRectF& area, qreal size,
                       const QColor& colour) {
    const auto shape = mediaShapeOf(legend);
    // Returning before save() keeps save and restore paired.
    if (!shape) return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // No wider than most of the area: the widest symbol is about 1.3 times its height.
    const qreal h = std::min(size, area.width() * 0.8 / 1.3);
    const qreal top = area.center().y() - h / 2;
    // The bar keeps a thickness of at least 1 when the symbol is less than 6 high.
    const qreal bar = std::max<qreal>(1, h / 6);
    QPainterPath path;
    switch (*shape) {
        case MediaShape::previous:
        case MediaShape::next: {
            // A bar and two triangles towards it.
            const bool right = *shape == MediaShape::next;
            // With h = 24 the bar is 4 and the width 28: next has triangles at 0 and 12 and its
            // bar at 24, previous has its bar at 0 and triangles at 4 and 16.
            const qreal width = 2 * (h * 0.5) + bar;
            const qreal left = area.center().x() - width / 2;
            const qreal first = right ? left : left + bar;
            path.addPath(mediaTriangle(first, top, h * 0.5, h, right));
            path.addPath(mediaTriangle(first + h * 0.5, top, h * 0.5, h, right));
            path.addRect(right ? left + 2 * h * 0.5 : left, top, bar, h);
            break;
        }
        case MediaShape::playPause: {
            // A triangle and two bars.
            const qreal width = h * 0.6 + bar * 4;
            const qreal left = area.center().x() - width / 2;
            path.addPath(mediaTriangle(left, top, h * 0.6, h, true));
            path.addRect(left + h * 0.6 + bar, top, bar, h);
            path.addRect(left + h * 0.6 + 3 * bar, top, bar, h);
            break;
        }
        case MediaShape::mute:
        case MediaShape::volumeDown:
        case MediaShape::volumeUp: {
            // A speaker, then a cross (mute) or one or two arcs.
            const qreal width = h * 1.1;
            const qreal left = area.center().x() - width / 2;
            QPainterPath speaker;
            speaker.moveTo(left, top + h * 0.3);
            speaker.lineTo(left + h * 0.2, top + h * 0.3);
            speaker.lineTo(left + h * 0.5, top);
            speaker.lineTo(left + h * 0.5, top + h);
            speaker.lineTo(left + h * 0.2, top + h * 0.7);
            speaker.lineTo(left, top + h * 0.7);
            speaker.closeSubpath();
            path.addPath(speaker);
            // The filled speaker is painted now because the strokes below need a pen and no brush.
            // Emptying the path afterwards stops the final drawPath from outlining the speaker
            // with that pen.
            painter.drawPath(path);
            path = QPainterPath();
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, std::max<qreal>(1, h / 10), Qt::SolidLine, Qt::RoundCap));
            const qreal x = left + h * 0.65;
            if (*shape == MediaShape::mute) {
                painter.drawLine(QPointF(x, top + h * 0.3), QPointF(x + h * 0.4, top + h * 0.7));
                painter.drawLine(QPointF(x, top + h * 0.7), QPointF(x + h * 0.4, top + h * 0.3));
            } else {
                const int arcs = *shape == MediaShape::volumeUp ? 2 : 1;
                for (int arc = 1; arc <= arcs; ++arc) {
                    const qreal radius = h * 0.22 * arc;
                    // Qt counts arc angles in sixteenths of a degree from three o'clock, so this
                    // spans 50 degrees either side of it, opening away from the speaker. The
                    // second arc reaches 0.65 h + 0.44 h = 1.09 h, just inside the 1.1 h width.
                    painter.drawArc(
                        QRectF(x - radius, area.center().y() - radius, 2 * radius, 2 * radius),
                        -50 * 16, 100 * 16);
                }
            }
            break;
        }
    }
    if (!path.isEmpty()) painter.drawPath(path);
    painter.restore();
    return true;
}

}  // namespace cobaltine
