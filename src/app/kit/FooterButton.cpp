/*
 * Measures and paints a button by hand. One capsule path, built from the widget's current
 * rectangle, serves as both the hover fill and the hit test, so the two cannot drift apart.
 * Measuring and painting share the padding and symbol constants, which gives the title the room
 * that was reserved for it.
 */
#include "app/kit/FooterButton.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/SystemSymbol.h"

namespace cobaltine {

FooterButton::FooterButton(const QString& title, std::string symbol, std::function<void()> action,
                           QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setText(title);
    setAccessibleName(title);
    setFont(kitFont(12, QFont::Medium));
    // The fixed policy holds the button at its size hint, so a layout does not squeeze the title.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QObject::connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // With an empty action a click does nothing; calling it would throw.
        if (action) action();
    });
}

QSize FooterButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up so that a fractional advance is not cut off: a title 40.3 wide gives 14 + 4 + 41
    // = 59, and 71 with the padding.
    const qreal label = symbolSize + symbolSpacing + std::ceil(metrics.horizontalAdvance(text()));
    const qreal height = std::max<qreal>(symbolSize, std::ceil(metrics.height()));
    return {static_cast<int>(label) + 2 * horizontalPadding,
            static_cast<int>(height) + 2 * verticalPadding};
}

QPainterPath FooterButton::capsule() const {
    QPainterPath path;
    const QRectF area(rect());
    path.addRoundedRect(area, area.height() / 2, area.height() / 2);
    return path;
}

bool FooterButton::hitButton(const QPoint& position) const {
    // The half pixel tests the centre of the pixel rather than its top left corner.
    return capsule().contains(QPointF(position) + QPointF(0.5, 0.5));
}

void FooterButton::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovering_) painter.fillPath(capsule(), theme.cardFill);
    const QRectF inner = QRectF(rect()).adjusted(horizontalPadding, verticalPadding,
                                                 -horizontalPadding, -verticalPadding);
    const QPixmap icon = symbolPixmap(symbol_, symbolSize, theme.secondary, devicePixelRatioF());
    painter.drawPixmap(QPointF(inner.left(), inner.center().y() - symbolSize / 2.0), icon);
    painter.setPen(theme.secondary);
    painter.drawText(inner.adjusted(symbolSize + symbolSpacing, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void FooterButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FooterButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace cobaltine
