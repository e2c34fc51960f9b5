#include "app/cards/RapidTriggerRows.h"

#include <QBoxLayout>

#include "app/cards/TravelSlider.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

RapidTriggerRows::RapidTriggerRows(const RapidTrigger& trigger, ClosedRange sensitivity,
                                   std::function<void(const RapidTrigger&)> commit, QWidget* parent)
    : QWidget(parent),
      model_{trigger, sensitivity},
      commit_(std::move(commit)),
      toggle_(new ToggleRow(cobaltine::tr("keyboard.rapidTrigger"), trigger.isOn,
                            [this](bool on) { commitShown(model_.toggled(on)); })) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(toggle_);
    buildSliders();
}

void RapidTriggerRows::update(const RapidTrigger& trigger, ClosedRange sensitivity) {
    const auto before = model_.sliders();
    model_ = {trigger, sensitivity};
    toggle_->setOn(trigger.isOn);
    const auto after = model_.sliders();
    const bool isSame = before.size() == after.size() &&
                        std::equal(before.begin(), before.end(), after.begin(),
                                   [](const auto& a, const auto& b) { return a.label == b.label; });
    if (!isSame) {
        buildSliders();
        return;
    }
    for (std::size_t i = 0; i < after.size(); ++i)
        sliders_[i]->update(after[i].tenths, sensitivity);
}

void RapidTriggerRows::commitShown(const RapidTrigger& trigger) {
    // Shown at once, so that the next change composes over this one and not over the value the
    // rows were last given: switched on, the sliders appear; one slider moved, the other keeps
    // the first one's move. The commit may end the rows: it goes last, from a copy.
    const auto commit = commit_;
    update(trigger, model_.sensitivity);
    if (commit) commit(trigger);
}

void RapidTriggerRows::buildSliders() {
    for (auto* slider : sliders_) {
        slider->hide();
        slider->deleteLater();  // its own commit may have led here
    }
    sliders_.clear();
    for (const auto& row : model_.sliders()) {
        const auto direction = row.direction;
        auto* slider = new TravelSlider(cobaltine::tr(row.label), row.tenths, model_.sensitivity,
                                        [this, direction](int tenths) {
                                            commitShown(model_.moved(direction, tenths));
                                        });
        layout()->addWidget(slider);
        sliders_.push_back(slider);
    }
}

}  // namespace cobaltine
