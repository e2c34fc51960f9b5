/*
 * Keeps one string and both measures and paints it with the tabular helpers, so the size hint
 * agrees with the drawing. A new text asks the layout for a new size and schedules a repaint.
 */
#include "app/kit/TabularLabel.h"

#include <QPainter>
#include <cmath>

#include "app/kit/TabularDigits.h"

namespace cobaltine {

TabularLabel::TabularLabel(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent) {
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(text);
}

void TabularLabel::setText(const QString& text) {
    // An unchanged value costs neither a layout pass nor a repaint.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize TabularLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(tabularWidth(metrics, text_))),
            static_cast<int>(std::ceil(metrics.height()))};
}

void TabularLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    // The Inactive group is not used, so the text keeps its colour when the window loses focus.
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // Centres the line vertically: height 20, line height 14 and ascent 10 give a baseline at 3 +
    // 10 = 13.
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    drawTabular(painter, QPointF(0, baseline), text_);
}

}  // namespace cobaltine
