/*
 * Couples a slider with a value label through a small model. While the handle moves, the first
 * callback stores the draft and refreshes the label; the second rounds the draft, clears it and
 * reports the result. The stored tenths change only in update, so after a drag the label shows the
 * old value until the new one is passed in.
 */
#include "app/cards/TravelSlider.h"

#include <QBoxLayout>

#include "app/cards/DraftSlider.h"
#include "app/kit/KitFont.h"
#include "app/kit/MetricRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

TravelSlider::TravelSlider(const QString& label, int tenths, ClosedRange range,
                           std::function<void(int)> commit, QWidget* parent)
    : QWidget(parent),
      model_{tenths, range, std::nullopt},
      commit_(std::move(commit)),
      value_(new QLabel),
      row_(new MetricRow(label, value_)),
      slider_(new DraftSlider(
          range, tenths,
          [this](double draft) {
              model_.draft = draft;
              showValue();
          },
          [this](double draft) {
              model_.draft = draft;
              // Read before the reset, as there is no value without a draft: 12.6 gives 13 tenths.
              const auto value = model_.committed();
              model_.draft.reset();
              showValue();
              // The draft is already cleared, so an update made during the commit shows its own
              // value at once. The copy outlives this slider should the call destroy it.
              const auto commit = commit_;
              if (value && commit) commit(*value);
          })) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(row_);
    stack->addWidget(slider_);
    value_->setTextFormat(Qt::PlainText);
    value_->setFont(kitFont(13, QFont::Medium));
    slider_->setFont(kitFont(11));  // the small control size
    slider_->setAccessibleName(label);
    showValue();
}

void TravelSlider::update(int tenths, ClosedRange range) {
    // A draft in progress is kept, so the label goes on following the handle.
    model_.tenths = tenths;
    model_.range = range;
    slider_->place(range, tenths);
    showValue();
}

void TravelSlider::showValue() {
    value_->setText(cobaltine::tr("unit.millimetres", model_.millimetres()));
}

}  // namespace cobaltine
