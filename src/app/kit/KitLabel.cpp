#include "app/kit/KitLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include "app/kit/CurrentTheme.h"

namespace cobaltine {

KitLabel::KitLabel(const QString& text, const QFont& font, Fit fit, Colour colour, QWidget* parent)
    : QLabel(parent), fit_(fit), colour_(std::move(colour)) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(font);
    setWordWrap(fit == Fit::wrap);
    QSizePolicy policy = sizePolicy();
    if (fit == Fit::natural) policy.setHorizontalPolicy(QSizePolicy::Fixed);
    if (fit == Fit::elide) policy.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
    setText(text);
    applyColour();
}

void KitLabel::setPlain(const QString& text) {
    setText(text);
}

void KitLabel::setColour(Colour colour) {
    colour_ = std::move(colour);
    applyColour();
}

QSize KitLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    if (fit_ == Fit::elide) size.setWidth(fontMetrics().horizontalAdvance(QChar(0x2026)));
    return size;
}

void KitLabel::paintEvent(QPaintEvent* event) {
    if (fit_ != Fit::elide) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

void KitLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyColour();
}

void KitLabel::applyColour() {
    if (!colour_) return;
    const QColor wanted = colour_(currentTheme());
    // Setting the palette sends another palette change: only set it when the colour differs.
    if (palette().color(QPalette::Active, QPalette::WindowText) == wanted &&
        palette().color(QPalette::Inactive, QPalette::WindowText) == wanted)
        return;
    QPalette changed = palette();
    changed.setColor(QPalette::Active, QPalette::WindowText, wanted);
    changed.setColor(QPalette::Inactive, QPalette::WindowText, wanted);
    setPalette(changed);
}

}  // namespace cobaltine
