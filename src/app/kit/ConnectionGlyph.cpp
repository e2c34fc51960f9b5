/*
 * Shows a connection either as a system symbol or as the stroked Bluetooth rune. `setConnection`
 * is the one place where the name, tooltip, accessible texts and size are brought into line with
 * the connection, and the constructor goes through it too. `symbol` decides the way of drawing: a
 * null result means the rune.
 */
#include "app/kit/ConnectionGlyph.h"

#include <QPainter>
#include <string>

#include "app/kit/BluetoothRune.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/GlyphAccessibility.h"
#include "app/kit/PlainText.h"
#include "app/kit/SystemSymbol.h"

namespace cobaltine {

namespace {

// A symbol drawn at a font size takes about the font's line height.
int symbolExtent(Connection connection) {
    return connection == Connection::wired ? 18 : 16;  // 15 pt and 13 pt heavy
}

}  // namespace

ConnectionGlyph::ConnectionGlyph(Connection connection, TextLookup text, QWidget* parent)
    : QWidget(parent), connection_(connection), text_(std::move(text)) {
    installGlyphAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setConnection(connection);
}

void ConnectionGlyph::setConnection(Connection connection) {
    connection_ = connection;
    // The key is built from the connection's own name, for example "connection." followed by the
    // text of `wired`. Without a lookup the name is empty.
    name_ = text_ ? text_("connection." + std::string(toText(connection))) : QString();
    setToolTip(plainToolTip(name_));
    setAccessibleName(text_ ? text_("label.connection") : QString());
    setAccessibleDescription(name_);
    // The size hint depends on the connection, so the layout has to ask again; a repaint alone
    // would keep the old size.
    updateGeometry();
    update();
}

const char* ConnectionGlyph::symbol() const {
    switch (connection_) {
        case Connection::wired:
            return "cable.connector.horizontal";
        case Connection::wireless:
            return "antenna.radiowaves.left.and.right";
        case Connection::bluetooth:
            break;
    }
    return nullptr;
}

QSize ConnectionGlyph::sizeHint() const {
    // The rune has its own size, so `symbolExtent` matters only for the two symbols. `sizeHint`
    // and `paintEvent` must both use it, or the pixmap would not match the space reserved.
    if (connection_ == Connection::bluetooth) return {10, 16};
    const int extent = symbolExtent(connection_);
    return {extent, extent};
}

void ConnectionGlyph::paintEvent(QPaintEvent*) {
    const QColor colour = currentTheme().secondary;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const char* name = symbol()) {
        const int extent = symbolExtent(connection_);
        const QPixmap pixmap = symbolPixmap(name, extent, colour, devicePixelRatioF());
        const QPoint at((width() - extent) / 2, (height() - extent) / 2);
        painter.drawPixmap(at, pixmap);
        return;
    }
    // The stroke reaches half its width beyond the path: keep it inside the widget.
    const qreal inset = runeLineWidth / 2;
    // At the hinted 10 by 16 the inset of 1.1 leaves 7.8 by 13.8; the rune's proportions then give
    // a frame of 7.8 by 13.
    const QRectF frame = runeFrame(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    QPen pen(colour, runeLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(bluetoothRune(frame));
}

}  // namespace cobaltine
