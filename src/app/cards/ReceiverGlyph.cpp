/*
 * Paints the receiver's outline with a centred row of light dots inside it and their numbers
 * below. Colours come from the card model, looked up for each light from the stored modes and
 * readings at paint time, so setLights only stores the new values and asks for a repaint. Dots and
 * numbers share the geometry of dotRow, which keeps each number under its dot.
 */
#include "app/cards/ReceiverGlyph.h"

#include <QFontMetrics>
#include <QPainter>

#include "app/cards/ReceiverOutline.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"

namespace cobaltine {

// Off becomes transparent, and secondary is read from the current theme on each call, while the
// other colours are fixed.
QColor dotColor(ReceiverCardModel::DotColor color) {
    using enum ReceiverCardModel::DotColor;
    switch (color) {
        case none:
            return Qt::transparent;
        case green:
            return {52, 199, 89};
        case yellow:
            return {255, 204, 0};
        case orange:
            return {255, 149, 0};
        case red:
            return {255, 59, 48};
        case purple:
            return {175, 82, 222};
        case blue:
            return {0, 122, 255};
        case secondary:
            return currentTheme().secondary;
    }
    return currentTheme().secondary;
}

ReceiverGlyph::ReceiverGlyph(std::vector<IndicatorMode> modes, ReceiverCardModel::Readings readings,
                             QWidget* parent)
    : QWidget(parent), modes_(std::move(modes)), readings_(std::move(readings)) {
    // The size does not depend on the number of lights, so setLights can change that number
    // without a resize.
    setFixedSize(outlineWidth, outlineHeight + spacing + numbersHeight());
}

void ReceiverGlyph::setLights(std::vector<IndicatorMode> modes,
                              ReceiverCardModel::Readings readings) {
    modes_ = std::move(modes);
    readings_ = std::move(readings);
    update();
}

int ReceiverGlyph::numbersHeight() const {
    return QFontMetrics(kitFont(9, QFont::Medium)).height();
}

QRectF ReceiverGlyph::dotRow() const {
    // The row is as wide as all its cells and centred in the outline: with three lights it starts
    // one and a half cells left of the middle.
    const qreal width = static_cast<qreal>(modes_.size()) * cell;
    return {(outlineWidth - width) / 2, static_cast<qreal>(outlineHeight - dotLift - dotSize),
            width, static_cast<qreal>(dotSize)};
}

QRectF ReceiverGlyph::dot(std::size_t index) const {
    const QRectF row = dotRow();
    // The dot sits in the middle of its cell, with half of the cell's spare width on either side.
    const qreal left = row.left() + static_cast<qreal>(index) * cell + (cell - dotSize) / 2.0;
    return {left, row.top(), static_cast<qreal>(dotSize), static_cast<qreal>(dotSize)};
}

QColor ReceiverGlyph::fill(std::size_t index) const {
    return dotColor(ReceiverCardModel::color(modes_.at(index), readings_));
}

QColor ReceiverGlyph::edge(std::size_t index) const {
    // A light that is off has a transparent fill, so its edge takes the secondary colour and the
    // dot still shows as an empty ring.
    const auto color = ReceiverCardModel::color(modes_.at(index), readings_);
    return dotColor(color == ReceiverCardModel::DotColor::none
                        ? ReceiverCardModel::DotColor::secondary
                        : color);
}

void ReceiverGlyph::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = currentTheme().secondary;

    // The stroke is centred on the path: inset by half its width so it stays inside the frame.
    QPen outline(secondary, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    outline.setMiterLimit(10);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(receiverOutline(QRectF(0.75, 0.75, outlineWidth - 1.5, outlineHeight - 1.5)));

    for (std::size_t i = 0; i < modes_.size(); ++i) {
        const QRectF circle = dot(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill(i));
        painter.drawEllipse(circle);
        // A 1-point edge drawn inside the circle.
        painter.setPen(QPen(edge(i), 1));
        // Without this the second ellipse would be filled as well, with the brush still set from
        // the first.
        painter.setBrush(Qt::NoBrush);
        // The pen is 1 wide and centred on its path, so an inset of 0.5 puts its outer side on the
        // circle's rim.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    painter.setFont(kitFont(9, QFont::Medium));
    // Set again because the loop above leaves the pen in the last light's edge colour.
    painter.setPen(secondary);
    const QRectF row = dotRow();
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        // Spans the whole cell rather than the dot, and centred text then lines up with the dot
        // centred in the same cell.
        const QRectF number(row.left() + static_cast<qreal>(i) * cell, outlineHeight + spacing,
                            cell, numbersHeight());
        painter.drawText(number, Qt::AlignCenter, QString::number(i + 1));
    }
}

}  // namespace cobaltine
