/*
 * Shows up to four keyboard settings, each row wrapped in a Lockable. Every update makes a fresh
 * model: if it has the same rows as the last one, they are updated in place, otherwise build
 * retires and recreates them. Row callbacks turn an edit into a store action for environment_.act.
 * lockables_ holds only the rows present, in the order actuation, rapid trigger, continuous, snap
 * tap, and build and update must both follow that order.
 */
#include "app/cards/KeyboardRows.h"

#include <QBoxLayout>
#include <array>

#include "app/cards/RapidTriggerRows.h"
#include "app/cards/TravelSlider.h"
#include "app/kit/KitLabel.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/AppLocalizer.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

// Which rows a model has: a redraw with the same ones updates them in place.
std::array<bool, 4> shape(const KeyboardRowsModel& model) {
    return {model.actuation.has_value(), model.rapid.has_value(), model.continuous.has_value(),
            model.snap.has_value()};
}

QString snapTapText(const KeyboardRowsModel::Snap& snap) {
    return QString::fromStdString(
        snapTapLabel(cobaltine::tr("keyboard.snapTap").toStdString(), snap.names));
}

}  // namespace

KeyboardRows::KeyboardRows(const AnalogKeysState& keyboard, const DeviceState& state,
                           const SettingLocks& locks, const CardEnvironment& environment,
                           QWidget* parent)
    : QWidget(parent),
      model_(KeyboardRowsModel::make(keyboard, state, locks, appLocalizer())),
      environment_(environment) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The layout has to exist by now, because wrap adds each row to it.
    build();
}

void KeyboardRows::update(const AnalogKeysState& keyboard, const DeviceState& state,
                          const SettingLocks& locks) {
    auto next = KeyboardRowsModel::make(keyboard, state, locks, appLocalizer());
    // Compared before the move below, which overwrites the old model. When the shapes match, each
    // row the new model has was already built, so its pointer can be used without a null check.
    const bool isSame = shape(next) == shape(model_);
    model_ = std::move(next);
    if (!isSame) {
        build();
        return;
    }
    // Counts only the rows present: without a rapid trigger, actuation uses index 0 and continuous
    // index 1.
    std::size_t at = 0;
    if (model_.actuation) {
        actuation_->update(model_.actuation->tenths, model_.actuation->range);
        lockables_[at++]->setLock(model_.actuation->lock);
    }
    if (model_.rapid) {
        rapid_->update(model_.rapid->rows.trigger, model_.rapid->rows.sensitivity);
        lockables_[at++]->setLock(model_.rapid->lock);
    }
    if (model_.continuous) {
        continuous_->setOn(model_.continuous->isOn);
        lockables_[at++]->setLock(model_.continuous->lock);
    }
    if (model_.snap) {
        snap_->setOn(model_.snap->isOn);
        // The label depends on the model's names, so unlike the fixed labels of the other rows it
        // is set again at each update.
        snap_->setLabel(snapTapText(*model_.snap));
        snap_->box()->setEnabled(model_.snap->isEnabled);
        lockables_[at++]->setLock(model_.snap->lock);
    }
}

Lockable* KeyboardRows::wrap(QWidget* row, const std::optional<Lock>& lock) {
    auto* lockable = new Lockable({row}, environment_.kitText, environment_.requestPermission);
    lockable->setLock(lock);
    layout()->addWidget(lockable);
    // The order of these calls in build gives the indexes that update counts through.
    lockables_.push_back(lockable);
    return lockable;
}

// Reads model_, so the caller must have stored the new model first.
void KeyboardRows::build() {
    for (auto* lockable : lockables_) {
        lockable->hide();
        lockable->deleteLater();  // a row's own change may have led here
    }
    // The retired wrappers live on until the event loop deletes them; the list and the row
    // pointers are cleared now so that update reaches only the new rows.
    lockables_.clear();
    actuation_ = nullptr;
    rapid_ = nullptr;
    continuous_ = nullptr;
    snap_ = nullptr;
    if (model_.actuation) {
        // tr is qualified because inside a QWidget's member function the plain name finds
        // QObject::tr.
        actuation_ = new TravelSlider(
            cobaltine::tr("keyboard.actuation"), model_.actuation->tenths, model_.actuation->range,
            [this](int tenths) { environment_.act(KeyboardRowsModel::setActuation(tenths)); });
        wrap(actuation_, model_.actuation->lock);
    }
    if (model_.rapid) {
        rapid_ =
            new RapidTriggerRows(model_.rapid->rows.trigger, model_.rapid->rows.sensitivity,
                                 [this](const RapidTrigger& trigger) {
                                     environment_.act(KeyboardRowsModel::setRapidTrigger(trigger));
                                 });
        wrap(rapid_, model_.rapid->lock);
    }
    if (model_.continuous) {
        continuous_ = new ToggleRow(
            cobaltine::tr("keyboard.continuous"), model_.continuous->isOn,
            [this](bool on) { environment_.act(KeyboardRowsModel::setContinuous(on)); });
        wrap(continuous_, model_.continuous->lock);
    }
    if (model_.snap) {
        // Captures this rather than the row, so a later click sees snap_ already assigned and
        // model_ as the latest update left it.
        snap_ = new ToggleRow(snapTapText(*model_.snap), model_.snap->isOn, [this](bool on) {
            if (const auto action = model_.setSnapTap(on))
                environment_.act(*action);
            else
                snap_->setOn(model_.snap->isOn);  // refused: the box goes back
        });
        snap_->box()->setEnabled(model_.snap->isEnabled);
        wrap(snap_, model_.snap->lock);
    }
}

}  // namespace cobaltine
