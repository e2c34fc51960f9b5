/*
 * Builds a row from three candidate layouts, added in order of preference, over the same few
 * widgets: the wrapped wide control serves the first two and the wrapping label the last two.
 */
#include "app/cards/AdaptiveRow.h"

#include <QBoxLayout>

#include "app/kit/FittedRow.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/RowLine.h"

namespace cobaltine {
namespace {

// The layout is returned without a parent widget, so Qt does not reparent the label and control
// yet; that lets one widget be listed in more than one arrangement.
std::unique_ptr<QLayout> stacked(QWidget* label, QWidget* control) {
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(FittedRow::stackSpacing);
    layout->addWidget(label);
    layout->addWidget(control, 0, Qt::AlignRight);
    return layout;
}

}  // namespace

AdaptiveRow::AdaptiveRow(const QString& label, QWidget* wide, QWidget* narrow, QWidget* parent)
    : FirstThatFits(parent) {
    auto* oneLine = new KitLabel(label, kitFont(13), KitLabel::Fit::elide, KitLabel::secondary);
    auto* wrapped = new KitLabel(label, kitFont(13), KitLabel::Fit::wrap, KitLabel::secondary);
    QWidget* kept = keptWhole(wide);
    addArrangement(rowLine(oneLine, kept));
    addArrangement(stacked(wrapped, kept));
    addArrangement(stacked(wrapped, narrow));
}

}  // namespace cobaltine
