#include "app/kit/KitLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include "app/kit/CurrentTheme.h"

namespace cobaltine {

class KitLabel::Text : public QLabel {
  public:
    Text(const QFont& font, Fit fit, Colour colour, QWidget* parent)
        : QLabel(parent), fit_(fit), colour_(std::move(colour)) {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::NoTextInteraction);
        setFont(font);
        setWordWrap(fit == Fit::wrap);
        applyColour();
    }

    [[nodiscard]] QSize minimumSizeHint() const override {
        QSize size = QLabel::minimumSizeHint();
        if (fit_ == Fit::elide) size.setWidth(fontMetrics().horizontalAdvance(QChar(0x2026)));
        return size;
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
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

    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange ||
            event->type() == QEvent::ApplicationPaletteChange)
            applyColour();
    }

  private:
    void applyColour() {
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

    Fit fit_;
    Colour colour_;
};

KitLabel::KitLabel(const QString& text, const QFont& font, Fit fit, Colour colour, QWidget* parent)
    : QWidget(parent), text_(new Text(font, fit, std::move(colour), this)) {
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    QSizePolicy policy = text_->sizePolicy();
    if (fit == Fit::natural) policy.setHorizontalPolicy(QSizePolicy::Fixed);
    setSizePolicy(policy);
    setPlain(text);
}

QString KitLabel::text() const {
    return text_->text();
}

void KitLabel::setPlain(const QString& text) {
    text_->setText(text);
}

}  // namespace cobaltine
