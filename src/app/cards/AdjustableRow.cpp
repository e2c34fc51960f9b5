/*
 * Turns a value's model into one of four kinds of row inside a lock and passes the user's changes
 * to the apply callback. build() creates the widgets for the model's form and showModel() fills
 * them in; update() makes a new model and picks between refilling and rebuilding. Changes leave
 * through send() without touching the model, which takes a new value only through update().
 */
#include "app/cards/AdjustableRow.h"

#include <QBoxLayout>

#include "app/cards/AdaptiveRow.h"
#include "app/kit/Dropdown.h"
#include "app/kit/FittedRow.h"
#include "app/kit/KitFont.h"
#include "app/kit/Lockable.h"
#include "app/kit/MetricRow.h"
#include "app/kit/Segmented.h"
#include "app/kit/Stepper.h"
#include "app/kit/ToggleRow.h"

namespace cobaltine {

// name_ must stay declared before model_, because the model is made from the member after the
// argument has been moved away; holder_ likewise comes before the lock that wraps it. The holder's
// layout has to exist before build(), which adds the row to it.
AdjustableRow::AdjustableRow(const QString& label, const Adjustable& choice,
                             std::optional<Lock> lock, std::function<void(int)> apply,
                             const CardEnvironment& environment, Name name, QWidget* parent)
    : QWidget(parent),
      label_(label),
      apply_(std::move(apply)),
      environment_(environment),
      name_(std::move(name)),
      model_(AdjustableRowModel::make(choice, name_)),
      holder_(new QWidget),
      lockable_(new Lockable({holder_}, environment.kitText, environment.requestPermission, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lockable_);
    auto* holderLayout = new QVBoxLayout(holder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    build();
    lockable_->setLock(lock);
}

void AdjustableRow::build() {
    if (row_ != nullptr) {
        row_->hide();
        row_->deleteLater();  // the change that led here may come from it
    }
    // Only the pointers of the current form are set again below, and showModel() goes by them.
    // Left over from the old form, they would point at widgets about to be deleted.
    toggle_ = nullptr;
    segmented_ = nullptr;
    dropdown_ = nullptr;
    stepper_ = nullptr;
    value_ = nullptr;
    switch (model_.form) {
        case AdjustableRowModel::Form::toggle:
            toggle_ = new ToggleRow(label_, model_.isOn,
                                    [this](bool on) { send(Adjustable::toggleValue(on)); });
            row_ = toggle_;
            break;
        case AdjustableRowModel::Form::choice: {
            Segmented<int>::Options options;
            for (const auto& [value, text] : model_.options)
                options.push_back({value, environment_.text(text)});
            const auto select = [this](const int& value) { send(value); };
            segmented_ = new Segmented<int>(options, model_.value, std::nullopt, select);
            dropdown_ = new Dropdown<int>(label_, std::move(options), model_.value, select);
            row_ = new AdaptiveRow(label_, segmented_, dropdown_);
            break;
        }
        case AdjustableRowModel::Form::stepper: {
            auto* control = new QWidget;
            auto* line = new QHBoxLayout(control);
            line->setContentsMargins(0, 0, 0, 0);
            value_ = new QLabel;
            value_->setTextFormat(Qt::PlainText);
            value_->setFont(kitFont(11));  // the small control size
            // The handlers read the model at the time of the press, so a new next or previous
            // value needs no new stepper.
            stepper_ = new Stepper(
                label_, [this] { send(model_.down); }, [this] { send(model_.up); });
            line->addWidget(value_);
            line->addWidget(stepper_);
            row_ = new FittedRow(label_, control);
            break;
        }
        case AdjustableRowModel::Form::metric:
            value_ = new QLabel;
            value_->setTextFormat(Qt::PlainText);
            value_->setFont(kitFont(13, QFont::Medium));
            row_ = new MetricRow(label_, value_);
            break;
    }
    holder_->layout()->addWidget(row_);
    showModel();
}

void AdjustableRow::update(const Adjustable& choice, std::optional<Lock> lock) {
    auto next = AdjustableRowModel::make(choice, name_);
    // Compared before model_ is replaced. The options include their texts, so a renamed option
    // rebuilds the row, while a move from 2 to 3 among the same options only changes the
    // selection.
    const bool sameShape = next.form == model_.form && next.options == model_.options;
    model_ = std::move(next);
    if (sameShape)
        showModel();
    else
        build();
    lockable_->setLock(lock);
}

void AdjustableRow::showModel() {
    if (toggle_ != nullptr) {
        toggle_->setOn(model_.isOn);
        toggle_->setEnabled(model_.isEnabled);
    }
    if (segmented_ != nullptr) segmented_->setSelection(model_.value);
    if (dropdown_ != nullptr) dropdown_->setSelection(model_.value);
    if (stepper_ != nullptr)
        stepper_->setDirectionsEnabled(model_.down.has_value(), model_.up.has_value());
    if (value_ != nullptr) value_->setText(environment_.text(model_.valueText));
}

// An absent value, as from a stepper at its end, sends nothing. The callback is copied first
// because the call may lead to this row being deleted, and the running function must outlive that.
void AdjustableRow::send(std::optional<int> value) const {
    if (!value) return;
    const auto apply = apply_;
    if (apply) apply(*value);
}

}  // namespace cobaltine
