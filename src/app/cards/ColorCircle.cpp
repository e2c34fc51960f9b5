/*
 * Paints a fixed-size disc in two passes, first the fill without a pen, then the border without a
 * brush. The setters only store their value and ask for a repaint, so a new colour or mark appears
 * with the next paint event.
 */
#include "app/cards/ColorCircle.h"

#include <QPainter>

#include "app/kit/CurrentTheme.h"

namespace cobaltine {

ColorCircle::ColorCircle(RGB color, int diameter, QWidget* parent)
    : QAbstractButton(parent), color_(color), diameter_(diameter) {
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

void ColorCircle::setColor(RGB color) {
    color_ = color;
    update();
}

void ColorCircle::setMarked(bool marked) {
    marked_ = marked;
    update();
}

void ColorCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    const QRectF circle(0, 0, diameter_, diameter_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(color_.red, color_.green, color_.blue));
    painter.drawEllipse(circle);
    // At width 2 the outline is inset by 1 on each side, so a diameter of 16 gives a stroke circle
    // of 14 whose outer edge just reaches the widget's border.
    const qreal width = marked_ ? 2.0 : 0.5;
    const QColor stroke =
        marked_ ? palette().color(QPalette::WindowText) : currentTheme().cardStroke;
    painter.setPen(QPen(stroke, width));
    painter.setBrush(Qt::NoBrush);
    // Inside the edge: the stroke's centre line sits half its width in.
    painter.drawEllipse(circle.adjusted(width / 2, width / 2, -width / 2, -width / 2));
}

}  // namespace cobaltine
