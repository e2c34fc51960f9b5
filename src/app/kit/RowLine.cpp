/*
 * Builds the two parts of a one-line row: the holder around the value and the layout that sets it
 * apart from the label.
 */
#include "app/kit/RowLine.h"

namespace cobaltine {

QWidget* keptWhole(QWidget* value) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(value);
    const bool grows = value->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag;
    // Both policies take the size hint as the lower bound; MinimumExpanding also claims spare
    // width.
    holder->setSizePolicy(grows ? QSizePolicy::MinimumExpanding : QSizePolicy::Minimum,
                          QSizePolicy::Preferred);
    return holder;
}

std::unique_ptr<QHBoxLayout> rowLine(QWidget* label, QWidget* keptValue) {
    auto line = std::make_unique<QHBoxLayout>();
    line->setContentsMargins(0, 0, 0, 0);
    // Zero, so that the style's own spacing does not widen the gap.
    line->setSpacing(0);
    line->addWidget(label, 0, Qt::AlignVCenter);
    line->addSpacing(rowMinimumGap);
    line->addStretch();
    line->addWidget(keptValue, 0, Qt::AlignVCenter);
    return line;
}

}  // namespace cobaltine
