#include "app/kit/KitLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>

#include "app/kit/CurrentTheme.h"
#include "app/kit/ShrunkFont.h"

namespace cobaltine {

namespace {

// The text as one line of `width` in `font`: itself when it fits, else shortened with an ellipsis
// at its end, or at its head.
QString oneLine(const QString& text, const QFont& font, int width,
                Qt::TextElideMode mode = Qt::ElideRight) {
    return QFontMetrics(font).elidedText(text, mode, width);
}

// Whether `text` wrapped at word boundaries to `area` leaves no word wider than a line and no
// line below the area.
bool wrapsWithin(const QString& text, const QFont& font, QSize area) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = 0;
    bool fits = true;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        line.setPosition({0, height});
        height += line.height() + leading;
        if (line.naturalTextWidth() > area.width() + 0.5) fits = false;
    }
    layout.endLayout();
    return fits && height - leading <= area.height() + 0.5;
}

}  // namespace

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
        if (mayShorten()) size.setWidth(fontMetrics().horizontalAdvance(QChar(0x2026)));
        return size;
    }

    // The font the text fits in at `width`: its own; for a shrinking text the largest size down
    // to the smallest scale at which the whole text fits, or the smallest scale when none does.
    [[nodiscard]] QFont fittedFont(int width) const {
        if (fit_ != Fit::shrink) return font();
        return shrunkFont(text(), font(), width, smallestScale);
    }

    [[nodiscard]] bool isWhole() const {
        const QRect area = contentsRect();
        const QString whole = text();
        switch (fit_) {
            case Fit::natural:
                return fontMetrics().horizontalAdvance(whole) <= area.width();
            case Fit::elide:
            case Fit::elideHead:
            case Fit::shrink:
                return shown() == whole;
            case Fit::wrap:
                return wrapsWithin(whole, font(), area.size());
        }
        return false;
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (!mayShorten()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setFont(fittedFont(area.width()));
        style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(),
                              shown(), foregroundRole());
    }

    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        updateTip();
    }

  public:
    // The text as drawn at the label's width.
    [[nodiscard]] QString shown() const {
        if (!mayShorten()) return text();
        const int width = contentsRect().width();
        return oneLine(text(), fittedFont(width), width,
                       fit_ == Fit::elideHead ? Qt::ElideLeft : Qt::ElideRight);
    }

    // A shortened text tells its whole self as tooltip.
    void updateTip() {
        const QString tip = mayShorten() && shown() != text() ? text() : QString();
        if (toolTip() != tip) setToolTip(tip);
    }

  protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange ||
            event->type() == QEvent::ApplicationPaletteChange)
            applyColour();
    }

  private:
    // A one-line text that is shortened when too wide.
    [[nodiscard]] bool mayShorten() const {
        return fit_ == Fit::elide || fit_ == Fit::elideHead || fit_ == Fit::shrink;
    }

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
    text_->updateTip();
}

QFont KitLabel::shownFont() const {
    return text_->fittedFont(text_->contentsRect().width());
}

bool KitLabel::isWhole() const {
    return text_->isWhole();
}

QString KitLabel::shownText() const {
    return text_->shown();
}

QString KitLabel::wholeTextTip() const {
    return text_->toolTip();
}

}  // namespace cobaltine
