/*
 * Builds on the checkable state of `QAbstractButton`, which does the flipping, and adds the look
 * and the report. A user's click reaches the callback through `clicked`, while `setOn` brings in a
 * state from outside without a report. Painting reads the checked and enabled state afresh.
 */
#include "app/kit/AccentToggle.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "app/kit/CurrentTheme.h"

namespace cobaltine {

AccentToggle::AccentToggle(const QString& label, bool isOn, std::function<void(bool)> toggled,
                           QWidget* parent)
    : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setChecked(isOn);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // `clicked` is not emitted by `setChecked`, so only clicks reach the callback, with the state
    // already flipped. An empty callback is allowed.
    QObject::connect(this, &QAbstractButton::clicked, this,
                     [toggled = std::move(toggled)](bool on) {
                         if (toggled) toggled(on);
                     });
}

void AccentToggle::setOn(bool isOn) {
    // Keeps `toggled` from reaching listeners when the state is set from code.
    const QSignalBlocker blocker(this);
    setChecked(isOn);
}

QSize AccentToggle::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void AccentToggle::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(chip, isChecked() ? theme.accentFill : theme.chip);
    // The active group is named even when disabled, so that the half opacity is the only dimming.
    painter.setPen(isChecked() ? QColor(Qt::white)
                               : palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(
        rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding),
        Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace cobaltine
