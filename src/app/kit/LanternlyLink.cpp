/*
 * Measures and paints its own button. sizeHint adds up the logo, gap, text and trailing padding,
 * and paintEvent places them at the same offsets, so the two must change together. Enter and leave
 * events flip one flag and ask for a repaint, and colour() reads that flag and the current theme
 * at each paint.
 */
#include "app/kit/LanternlyLink.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/LanternlyLogo.h"
#include "app/kit/PlainText.h"

namespace cobaltine {

namespace {

// Adds the same amount to red, green and blue and keeps the alpha, so a negative amount darkens.
// The clamp holds each channel in the 0 to 1 that fromRgbF accepts: 0.1 with -0.15 gives 0, not
// -0.05.
QColor brightened(const QColor& colour, qreal amount) {
    auto shift = [amount](float component) {
        return std::clamp(static_cast<qreal>(component) + amount, 0.0, 1.0);
    };
    return QColor::fromRgbF(static_cast<float>(shift(colour.redF())),
                            static_cast<float>(shift(colour.greenF())),
                            static_cast<float>(shift(colour.blueF())), colour.alphaF());
}

}  // namespace

LanternlyLink::LanternlyLink(bool showsName, SystemSettings::OpenUrl open, QWidget* parent)
    : QAbstractButton(parent), showsName_(showsName) {
    setFont(kitFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Lanternly"));
    setToolTip(plainToolTip(SystemSettings::lanternlyHost));
    if (showsName) setText(SystemSettings::lanternlyHost);
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [open = std::move(open)] { SystemSettings::openLanternly(open); });
}

QColor LanternlyLink::colour() const {
    return brightened(currentTheme().lanternly, hovering_ ? -0.15 : 0);
}

QSize LanternlyLink::sizeHint() const {
    int width = logoSize + trailingPadding;
    int height = logoSize;
    if (showsName_) {
        const QFontMetricsF metrics(font());
        // Rounded up so that the last letter is not cut: an advance of 50.2 counts as 51, and the
        // whole width is 20 + 4 + 6 + 51 = 81.
        width += spacing + static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
        height = std::max(height, static_cast<int>(std::ceil(metrics.height())));
    }
    return {width, height};
}

void LanternlyLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = colour();
    // Centres the logo in a taller button: a height of 24 gives 2. The painter is moved because
    // the logo path ignores its rectangle's origin.
    const qreal top = (height() - logoSize) / 2.0;
    painter.save();
    painter.translate(0, top);
    painter.fillPath(lanternlyLogo(QRectF(0, 0, logoSize, logoSize)), ink);
    painter.restore();
    if (!showsName_) return;
    painter.setPen(ink);
    const QRectF textArea(logoSize + spacing, 0, width() - logoSize - spacing - trailingPadding,
                          height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void LanternlyLink::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LanternlyLink::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace cobaltine
