/*
 * Stacks an optional heading and the content views in one vertical layout, and paints the frame
 * behind them. The constructor settles the heading for good; `addContent` then only appends, so
 * views appear in the order of the calls. The colours are read from the current theme at each
 * painting.
 */
#include "app/kit/Card.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/CurrentTheme.h"
#include "app/kit/FirstThatFits.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"

namespace cobaltine {

Card::Card(std::optional<QString> title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(spacing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    if (!title) {
        // A card without a title has no heading, so its trailing view is not shown either.
        if (trailing) {
            // Made a child all the same, so that the card owns it and deletes it.
            trailing->setParent(this);
            trailing->hide();
        }
        // `heading_` and `title_` stay null here, which is how callers can tell that there is no
        // heading.
        return;
    }
    title_ = new KitLabel(*title, kitFont(12, QFont::DemiBold), KitLabel::Fit::natural,
                          KitLabel::secondary);
    KitLabel* label = title_;
    heading_ = new FirstThatFits(this);
    // Both arrangements hold the same two widgets, not copies. The single line is added first, as
    // the preferred form, and the stacked one second, as the fallback.
    if (trailing) {
        auto line = std::make_unique<QHBoxLayout>();
        // Any layout spacing would add to the fixed gap, which alone should part the two views. A
        // title 100 wide and a trailing view 60 wide thus need 100 + 6 + 60 = 166; the stretch
        // takes up what is left over.
        line->setSpacing(0);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addSpacing(headingMinimumGap);
        line->addStretch();
        line->addWidget(trailing, 0, Qt::AlignVCenter);
        heading_->addArrangement(std::move(line));
        auto stacked = std::make_unique<QVBoxLayout>();
        stacked->setSpacing(headingStackSpacing);
        stacked->setContentsMargins(0, 0, 0, 0);
        stacked->addWidget(label, 0, Qt::AlignLeft);
        stacked->addWidget(trailing, 0, Qt::AlignLeft);
        heading_->addArrangement(std::move(stacked));
    } else {
        auto line = std::make_unique<QHBoxLayout>();
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(label, 0, Qt::AlignLeft);
        heading_->addArrangement(std::move(line));
    }
    stack_->addWidget(heading_);
}

void Card::addContent(QWidget* view) {
    stack_->addWidget(view);
}

void Card::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal lineWidth = 0.5;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, theme.cardFill);
    // The border lies inside the outline: its path is inset by half the line width.
    const qreal inset = lineWidth / 2;
    QPainterPath border;
    // With a line of 0.5 the inset is 0.25 and the radius 13.75, so the line's outer edge follows
    // the fill's radius of 14.
    border.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                          cornerRadius - inset, cornerRadius - inset);
    painter.setPen(QPen(theme.cardStroke, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

}  // namespace cobaltine
