/*
 * Shows a device's pointer settings as rows, each wrapped in a lock. rowsOf decides which kinds of
 * row there are, build makes the widgets for that list, and update builds when the list has
 * changed and then fills the rows with the device's values. The list and rows_ run in the same
 * order, so one index finds a row's kind and its lock. Edits go out as store actions through
 * environment_.act, and those for DPI and stages draw on vertical_ and stages_, which each update
 * refreshes.
 */
#include "app/panel/PanelPointerCard.h"

#include <set>

#include "app/cards/DPISlider.h"
#include "app/cards/HoldRow.h"
#include "app/cards/LiftOffRow.h"
#include "app/cards/PollingSelector.h"
#include "app/cards/StageSelector.h"
#include "app/kit/FittedRow.h"
#include "app/kit/KitFont.h"
#include "app/kit/MetricRow.h"

namespace cobaltine {

namespace {

// Without pointer state the set is empty, so each can() check made from it answers false.
std::set<PointerSetting> editableOf(const DeviceState& state) {
    return state.pointer ? state.pointer->editable : std::set<PointerSetting>{};
}

}  // namespace

PanelPointerCard::PanelPointerCard(const DeviceStore::Device& device, const SettingLocks& locks,
                                   const CardEnvironment& environment, QWidget* parent)
    : CardFrame(parent), environment_(environment) {
    // shape_ is still empty here, so this call builds the card even when the device yields no
    // rows.
    update(device, locks);
}

// The order of the pushes is the order on the card. A kind is listed only when its value is
// present, which is what lets build and update dereference that value without a check. For
// example, a mouse with a DPI, no range and a polling rate gives metric, then polling.
std::vector<PanelPointerCard::Row> PanelPointerCard::rowsOf(const DeviceStore::Device& device) {
    const DeviceState& state = device.state;
    const auto& pointer = state.pointer;
    std::vector<Row> rows;
    if (pointer && pointer->dpi) {
        // Slider and metric are separate kinds, so a device that gains or loses the range or the
        // right to write its DPI changes the shape and gets the other widget at the next update.
        const bool isSlider = pointer->range && pointer->editable.contains(PointerSetting::dpi);
        rows.push_back(isSlider ? Row::slider : Row::metric);
    }
    if (pointer && pointer->stages) rows.push_back(Row::stages);
    if (pointer && pointer->hold) rows.push_back(Row::hold);
    if (state.rate && device.kind != PeripheralKind::keyboard) rows.push_back(Row::polling);
    if (pointer && pointer->liftOff) rows.push_back(Row::liftOff);
    return rows;
}

// Must be called once for each kind, in shape order, because update pairs rows_[index] with
// shape[index]. A missed or extra call would put locks on the wrong rows.
Lockable* PanelPointerCard::locked(QWidget* row) {
    auto* lockable = new Lockable({row}, environment_.kitText, environment_.requestPermission);
    rows_.push_back(lockable);
    return lockable;
}

void PanelPointerCard::build(const DeviceStore::Device& device, const std::vector<Row>& shape) {
    // These point into the content about to be replaced. A kind absent from the new shape leaves
    // its pointer null, and update touches only the pointers of kinds in the shape.
    rows_.clear();
    slider_ = nullptr;
    metric_ = nullptr;
    selector_ = nullptr;
    hold_ = nullptr;
    polling_ = nullptr;
    pollingRow_ = nullptr;
    liftOff_ = nullptr;
    Card* card = replace(environment_.key("nav.pointer"));
    const DeviceState& state = device.state;
    const auto& pointer = state.pointer;
    const std::set<PointerSetting> editable = editableOf(state);
    const auto can = [&](PointerSetting setting) { return editable.contains(setting); };
    for (const Row row : shape) {
        switch (row) {
            case Row::slider:
                // The commit reads the vertical DPI shown last, not the one at the drag's start.
                slider_ = new DPISlider(environment_.key("label.dpi"), *pointer->dpi,
                                        *pointer->range, [this](int value) {
                                            environment_.act(StoreAction::SetDPI{value, vertical_});
                                        });
                card->addContent(locked(slider_));
                break;
            case Row::metric:
                // Left without text here; update writes the number right after build returns.
                metric_ = new QLabel;
                metric_->setTextFormat(Qt::PlainText);
                metric_->setFont(kitFont(13, QFont::Medium));
                card->addContent(locked(new MetricRow(environment_.key("label.dpi"), metric_)));
                break;
            case Row::stages:
                selector_ = new StageSelector(*pointer->stages, can(PointerSetting::activeStage),
                                              [this](std::uint8_t id) {
                                                  // The action carries the whole set of stages, so the
                                                  // choice is made on a copy of the latest one with
                                                  // only activeID changed. Capturing the set at build
                                                  // time would send back old stage values after an
                                                  // update. With no stages known, nothing is sent.
                                                  if (!stages_) return;
                                                  DPIStages chosen = *stages_;
                                                  chosen.activeID = id;
                                                  environment_.act(StoreAction::SetStages{chosen});
                                              });
                card->addContent(
                    locked(new FittedRow(environment_.key("label.stages.short"), selector_)));
                break;
            case Row::hold:
                // The range is handed over as an optional, not dereferenced as for the slider,
                // because this row is listed without checking for one.
                hold_ = new HoldRow(
                    *pointer->hold, pointer->range, can(PointerSetting::stageColors),
                    [this](const HoldStage& stage) {
                        environment_.act(StoreAction::SetHoldStage{stage});
                    },
                    environment_);
                card->addContent(locked(hold_));
                break;
            case Row::polling:
                polling_ = new PollingSelector(state.rate->polling, environment_);
                // Kept as a member so that update can enable or disable the label and the selector
                // together.
                pollingRow_ = new FittedRow(environment_.key("label.polling.short"), polling_);
                card->addContent(locked(pollingRow_));
                break;
            case Row::liftOff:
                liftOff_ = new LiftOffRow(environment_.key("label.liftOff.short"),
                                          *pointer->liftOff, environment_);
                card->addContent(locked(liftOff_));
                break;
        }
    }
}

void PanelPointerCard::update(const DeviceStore::Device& device, const SettingLocks& locks) {
    const auto shape = rowsOf(device);
    // Compares kinds only, not values: a DPI going from 800 to 1600 keeps the widgets, while a
    // lift-off value that appears rebuilds all the rows.
    if (shape != shape_) {
        build(device, shape);
        shape_ = shape;
    }
    const DeviceState& state = device.state;
    const auto& pointer = state.pointer;
    const std::set<PointerSetting> editable = editableOf(state);
    const auto can = [&](PointerSetting setting) { return editable.contains(setting); };
    // Refreshed on each update, outside the shape check, because the slider and stage callbacks
    // read these members when they fire, possibly long after the rows were built.
    vertical_ = pointer ? pointer->vertical : std::nullopt;
    stages_ = pointer ? pointer->stages : std::nullopt;
    // build has called locked() once per kind, so rows_ is as long as shape and the index is valid
    // in both.
    for (std::size_t index = 0; index < shape.size(); ++index) {
        Lockable& lockable = *rows_[index];
        switch (shape[index]) {
            case Row::slider:
                slider_->update(environment_.key("label.dpi"), *pointer->dpi, *pointer->range);
                lockable.setLock(lockOf(locks, Stored::pointer(PointerSetting::dpi)));
                break;
            case Row::metric:
                metric_->setText(QString::number(*pointer->dpi));
                // The same lock as the slider's, so a locked DPI is marked in either form of the
                // row.
                lockable.setLock(lockOf(locks, Stored::pointer(PointerSetting::dpi)));
                break;
            case Row::stages:
                selector_->update(*pointer->stages, can(PointerSetting::activeStage));
                // This row's callback changes nothing but the active stage, so it follows that
                // setting's lock.
                lockable.setLock(lockOf(locks, Stored::pointer(PointerSetting::activeStage)));
                break;
            case Row::hold:
                // Two rights apply here: stageColors is passed into the row, while hold decides
                // whether the row as a whole is enabled. With stageColors but without hold, the
                // row is disabled.
                hold_->update(*pointer->hold, pointer->range, can(PointerSetting::stageColors));
                hold_->setEnabled(can(PointerSetting::hold));
                lockable.setLock(lockOf(locks, Stored::pointer(PointerSetting::hold)));
                break;
            case Row::polling:
                polling_->update(state.rate->polling);
                // Editability and the lock are set apart from each other: the first on the row
                // itself, the second on the Lockable around it.
                pollingRow_->setEnabled(state.rate->isEditable);
                lockable.setLock(lockOf(locks, Stored::rate));
                break;
            case Row::liftOff:
                liftOff_->update(*pointer->liftOff);
                liftOff_->setEnabled(can(PointerSetting::liftOff));
                lockable.setLock(lockOf(locks, Stored::pointer(PointerSetting::liftOff)));
                break;
        }
    }
}

}  // namespace cobaltine
