/*
 * Places, names and paints one key cap. `setCap` stores the cap, then derives the geometry,
 * tooltip and accessible name from it; `paintEvent` later works from the same stored cap. Both
 * rely on `shownLegend`, which chooses the text, and `drawnLegend`, which fits it to the cap's
 * width. Neither result is kept, so the fonts are asked again on each call.
 */
#include "app/editor/KeyCapButton.h"

#include <QPainter>

#include "app/editor/KeyShape.h"
#include "app/editor/MediaSymbol.h"
#include "app/editor/PendingMark.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/ShrunkFont.h"

namespace cobaltine {

namespace {

constexpr qreal keyCapDot = 5;
constexpr qreal keyCapMarkPadding = 3;
constexpr qreal keyCapSmallestScale = 0.6;

}  // namespace

QFont KeyCapButton::shrunkLegendFont(const QString& text, const QFont& font, qreal width) {
    return shrunkFont(text, font, static_cast<int>(width), keyCapSmallestScale);
}

// The scale is the width over the text's natural width, but not under 0.6. For a width of 40, a
// text 50 wide is set at 0.8 of the size; one 100 wide gets 0.6 instead of 0.4, still overflows,
// and is left for `drawnLegend` to cut.
QFont KeyCapButton::legendFont(const QString& text, qreal width) {
    QFont font = kitFont(10, QFont::Medium);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // The kit's point size is already converted: the font's own size is what shrinks.
    if (natural > width && natural > 0)
        font.setPointSizeF(font.pointSizeF() * std::max(keyCapSmallestScale, width / natural));
    return font;
}

// Works from its arguments alone, so other buttons can use it. For a cut legend, a title that is
// empty or the same as `shown` adds no second line to the tooltip.
void KeyCapButton::describeLegend(QWidget& button, const QString& legend, const QString& shown,
                                  bool isCut, const QString& title) {
    if (!isCut) {
        button.setToolTip(title);
        button.setAccessibleName(legend);
        return;
    }
    // The whole legend, then the title when it says something else.
    button.setToolTip(title.isEmpty() || title == shown ? shown : shown + '\n' + title);
    button.setAccessibleName(shown);
}

QString KeyCapButton::drawnLegend() const {
    const QString legend = shownLegend();
    const int width = static_cast<int>(cap_.frame.width);
    return QFontMetrics(legendFont(legend, width)).elidedText(legend, Qt::ElideRight, width);
}

bool KeyCapButton::isLegendCut() const {
    return !drawsMediaSymbol() && drawnLegend() != shownLegend();
}

bool KeyCapButton::drawsMediaSymbol() const {
    const QString legend = QString::fromStdString(cap_.legend);
    return MediaSymbol::isKnown(legend) &&
           !MediaSymbol::fontDraws(legend, kitFont(10, QFont::Medium));
}

QString KeyCapButton::shownLegend() const {
    const QString legend = QString::fromStdString(cap_.legend);
    if (drawsMediaSymbol()) return {};
    // Without a title there is nothing to put in the legend's place, so the legend stays even if
    // the fonts lack a glyph.
    if (cap_.tooltip.empty() || MediaSymbol::fontDraws(legend, kitFont(10, QFont::Medium)))
        return legend;
    return QString::fromStdString(cap_.tooltip);
}

KeyCapButton::KeyCapButton(int slot, SelectSlot select, QWidget* parent)
    : SlotButton(slot, std::move(select), parent) {
    setCheckable(true);
}

void KeyCapButton::setCap(const KeysPageModel::Cap& cap, double unit) {
    cap_ = cap;
    unit_ = unit;
    // The frame grows by the padding on each side and `paintEvent` insets the face by the same
    // amount, so the drawn key lands on its frame, up to the rounding.
    setGeometry(QRectF(cap.frame.x - padding, cap.frame.y - padding, cap.frame.width + 2 * padding,
                       cap.frame.height + 2 * padding)
                    .toRect());
    // Needs `cap_` stored already, as `shownLegend` and `isLegendCut` read it.
    describeLegend(*this, QString::fromStdString(cap.legend), shownLegend(), isLegendCut(),
                   QString::fromStdString(cap.tooltip));
    setChecked(cap.isSelected);
    update();
}

void KeyCapButton::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(padding, padding, cap_.frame.width, cap_.frame.height);
    QColor fill = theme.chip;
    if (cap_.fill == KeysPageModel::Fill::selected) {
        fill = theme.accentFill;
    } else if (cap_.fill == KeysPageModel::Fill::changed) {
        fill = theme.accent;
        fill.setAlphaF(0.25f);
    }
    painter.fillPath(KeyShape{cap_.inset, cap_.top}.path(face), fill);

    // The ink follows `isSelected` while the background follows `fill`; the cap carries the two
    // separately.
    const QColor ink = cap_.isSelected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    if (drawsMediaSymbol()) {
        MediaSymbol::draw(painter, QString::fromStdString(cap_.legend), face,
                          QFontMetricsF(kitFont(10, QFont::Medium)).capHeight(), ink);
    } else {
        painter.setFont(legendFont(shownLegend(), face.width()));
        painter.setPen(ink);
        painter.drawText(face, Qt::AlignCenter | Qt::TextSingleLine, drawnLegend());
    }

    if (cap_.isPending) {
        drawPendingMark(painter, QRectF(face.right() - keyCapMarkPadding - keyCapDot,
                                        face.top() + keyCapMarkPadding, keyCapDot, keyCapDot));
    }
    if (cap_.isSnapPair) {
        // At a unit of 50 the bar is 20 wide; it is 2 high and ends 3 above the face's bottom
        // edge.
        const qreal width = 0.4 * unit_;
        painter.setPen(Qt::NoPen);
        painter.setBrush(cap_.isSelected ? QColor(Qt::white) : theme.accent);
        painter.drawRoundedRect(
            QRectF(face.center().x() - width / 2, face.bottom() - keyCapMarkPadding - 2, width, 2),
            1, 1);
    }
}

}  // namespace cobaltine
