/*
 * Gives its base class two arrangements of the same row, the single line first, then the stacked
 * one. Each has a label of its own, so setLabel must write both.
 */
#include "app/kit/MetricRow.h"

#include <QBoxLayout>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/RowLine.h"

namespace cobaltine {

MetricRow::MetricRow(const QString& label, QWidget* value, QWidget* parent)
    : FirstThatFits(parent),
      label_(new KitLabel(label, kitFont(13), KitLabel::Fit::elide, KitLabel::secondary)),
      wrapped_(new KitLabel(label, kitFont(13), KitLabel::Fit::wrap, KitLabel::secondary)) {
    // Both arrangements hold this one widget, since the value cannot be duplicated as the label
    // text is.
    QWidget* kept = keptWhole(value);
    addArrangement(rowLine(label_, kept));

    auto stacked = std::make_unique<QVBoxLayout>();
    stacked->setContentsMargins(0, 0, 0, 0);
    stacked->setSpacing(stackSpacing);
    stacked->addWidget(wrapped_);
    stacked->addWidget(kept, 0, Qt::AlignRight);
    addArrangement(std::move(stacked));
}

void MetricRow::setLabel(const QString& label) {
    label_->setPlain(label);
    wrapped_->setPlain(label);
}

}  // namespace cobaltine
