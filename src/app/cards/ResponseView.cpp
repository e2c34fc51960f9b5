/*
 * Keeps at most one switch card in step with the device state. The constructor and later redraws
 * go through update, which creates the card when first needed, refreshes it in place and drops it
 * when the page is empty.
 */
#include "app/cards/ResponseView.h"

#include <QBoxLayout>

namespace cobaltine {

ResponseView::ResponseView(const DeviceState& state, const SettingLocks& locks,
                           const CardEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    update(state, locks);
}

void ResponseView::update(const DeviceState& state, const SettingLocks& locks) {
    if (!responsePage(state, locks)) {
        if (card_ != nullptr) {
            // deleteLater waits for the event loop, so hiding removes the card from view at once.
            card_->hide();
            card_->deleteLater();
            card_ = nullptr;
        }
        return;
    }
    if (card_ == nullptr) {
        card_ = new SwitchCard(state.switches, state.rate, false, locks, environment_, this);
        layout()->addWidget(card_);
    } else {
        card_->update(state.switches, state.rate, locks);
    }
}

}  // namespace cobaltine
