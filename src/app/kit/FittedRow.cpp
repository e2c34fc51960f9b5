/*
 * Sets up two arrangements over the same control, the one-line form first so that it wins while
 * its natural width fits, and the stacked form last as the fallback.
 */
#include "app/kit/FittedRow.h"

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/RowLine.h"

namespace cobaltine {

FittedRow::FittedRow(const QString& label, QWidget* control, QWidget* parent)
    : FirstThatFits(parent) {
    QWidget* kept = keptWhole(control);
    auto* oneLine = new KitLabel(label, kitFont(13), KitLabel::Fit::elide, KitLabel::secondary);
    addArrangement(rowLine(oneLine, kept));

    // A second label is needed because a KitLabel takes its fit at construction.
    auto* wrapped = new KitLabel(label, kitFont(13), KitLabel::Fit::wrap, KitLabel::secondary);
    auto stacked = std::make_unique<QVBoxLayout>();
    stacked->setContentsMargins(0, 0, 0, 0);
    stacked->setSpacing(stackSpacing);
    stacked->addWidget(wrapped);
    stacked->addWidget(kept, 0, Qt::AlignRight);
    addArrangement(std::move(stacked));
}

}  // namespace cobaltine
