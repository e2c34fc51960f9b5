/*
 * Shows the lift-off heights as a segmented row that is rebuilt only when the list of heights
 * changes; otherwise `update` just moves the selection.
 */
#include "app/cards/LiftOffRow.h"

#include <QBoxLayout>

#include "app/cards/RateRowModels.h"

namespace cobaltine {

LiftOffRow::LiftOffRow(const QString& label, const LiftOffState& liftOff,
                       const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent), label_(label), environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    update(liftOff);
}

void LiftOffRow::update(const LiftOffState& liftOff) {
    if (row_ == nullptr || liftOff.heights != heights_) {
        heights_ = liftOff.heights;
        Segmented<int>::Options options;
        for (const auto& [position, text] : liftOffOptions(liftOff))
            options.push_back({position, environment_.text(text)});
        if (row_ != nullptr) {
            // A pick in the old row may have led here, so it is hidden now and deleted later, back
            // in the event loop.
            row_->hide();
            row_->deleteLater();
        }
        segmented_ = new Segmented<int>(
            std::move(options), liftOff.level, std::nullopt,
            [this](const int& position) { environment_.act(StoreAction::SetLiftOff{position}); });
        row_ = new FittedRow(label_, segmented_, this);
        layout()->addWidget(row_);
    }
    // Needed when the row is kept: nothing else here moves its selection to the new level.
    segmented_->setSelection(liftOff.level);
}

}  // namespace cobaltine
