/*
 * Paints one symbol as a square button of fixed size. The colour is kept as a function of the
 * theme and evaluated at each paint, so a repaint under another theme needs no new setSymbol call.
 */
#include "app/cards/SymbolButton.h"

#include <QPainter>

#include "app/kit/CurrentTheme.h"
#include "app/kit/SystemSymbol.h"

namespace cobaltine {

SymbolButton::SymbolButton(std::string symbol, Colour colour, const QString& label, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), colour_(std::move(colour)) {
    setAccessibleName(label);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::setSymbol(std::string symbol, Colour colour) {
    symbol_ = std::move(symbol);
    colour_ = std::move(colour);
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) painter.setOpacity(0.4);
    // An empty colour function falls back to the widget palette's window text colour.
    const QColor colour = colour_ ? colour_(currentTheme()) : palette().color(QPalette::WindowText);
    painter.drawPixmap(0, 0, symbolPixmap(symbol_, size, colour, devicePixelRatioF()));
}

}  // namespace cobaltine
