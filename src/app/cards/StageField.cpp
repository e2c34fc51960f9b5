/*
 * Connects a line edit and a stepper to a StageFieldModel and hands accepted values to the commit
 * callback. Typing only changes the model's text; Return and the stepper ask the model for a value
 * and send it if there is one. The committed value comes back through update, which also sets
 * which arrows are enabled.
 */
#include "app/cards/StageField.h"

#include <QBoxLayout>

#include "app/kit/KitFont.h"

namespace cobaltine {

StageField::StageField(int dpi, const DPIRange& range, std::function<void(int)> commit,
                       const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      model_(dpi, range),
      commit_(std::move(commit)),
      field_(new QLineEdit(this)),
      stepper_(new Stepper(
          environment.key("label.dpi"), [this] { step(StepDirection::down); },
          [this] { step(StepDirection::up); }, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    field_->setAccessibleName(environment.key("label.dpi"));
    field_->setFixedWidth(fieldWidth);
    field_->setAlignment(Qt::AlignCenter);
    field_->setFont(kitFont(13));
    field_->setText(QString::fromStdString(model_.text()));
    row->addWidget(field_);
    row->addWidget(stepper_);
    // textEdited fires for the user's edits but not for setText, so text set by update is not fed
    // back into the model.
    QObject::connect(field_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.type(text.toStdString()); });
    QObject::connect(field_, &QLineEdit::returnPressed, this, [this] { submit(); });
    showSteps();
}

void StageField::update(int dpi, const DPIRange& range) {
    if (model_.update(dpi, range)) field_->setText(QString::fromStdString(model_.text()));
    showSteps();
}

void StageField::showSteps() {
    // An arrow is enabled exactly when the model has a value to step to in that direction.
    stepper_->setDirectionsEnabled(model_.step(StepDirection::down).has_value(),
                                   model_.step(StepDirection::up).has_value());
}

void StageField::step(StepDirection direction) {
    if (const auto value = model_.step(direction)) send(*value);
}

void StageField::submit() {
    if (const auto value = model_.submit()) send(*value);
}

void StageField::send(int value) const {
    // The commit may redraw the caller and replace this field: call a copy.
    const auto commit = commit_;
    if (commit) commit(value);
}

}  // namespace cobaltine
