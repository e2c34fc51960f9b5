/*
 * Shows the polling rate and the switch settings in a card that is rebuilt only when its layout
 * changes. Each update makes a model and reduces it to a shape: the title, whether there is
 * polling, and the settings in order. A new shape replaces the card and its widgets; an unchanged
 * one passes fresh values and locks to the existing widgets.
 */
#include "app/cards/SwitchCard.h"

namespace cobaltine {

SwitchCard::SwitchCard(const std::optional<SwitchState>& switches,
                       const std::optional<RateState>& rate, bool isTitled,
                       const SettingLocks& locks, const CardEnvironment& environment,
                       QWidget* parent)
    : CardFrame(parent), isTitled_(isTitled), environment_(environment) {
    // Nothing is shown yet, and an empty optional differs from every shape, so this first call
    // builds the card.
    update(switches, rate, locks);
}

void SwitchCard::update(const std::optional<SwitchState>& switches,
                        const std::optional<RateState>& rate, const SettingLocks& locks) {
    const auto model = SwitchCardModel::make(switches, rate, isTitled_, locks);
    Shape shape{model.title, model.polling.has_value(), {}};
    for (const auto& row : model.rows)
        shape.settings.push_back(row.setting);
    if (shown_ != shape) {
        shown_ = shape;
        // These pointers lead into the card about to be replaced. Without polling in the new shape
        // the three polling pointers stay null, which polling() then returns.
        rows_.clear();
        pollingLock_ = nullptr;
        pollingRow_ = nullptr;
        polling_ = nullptr;
        std::optional<QString> title;
        if (model.title) title = environment_.key(*model.title);
        Card* card = replace(title);
        if (model.polling) {
            polling_ = new PollingSelector(model.polling->polling, environment_,
                                           environment_.key("label.polling.short"));
            pollingRow_ = polling_;
            pollingLock_ =
                new Lockable({pollingRow_}, environment_.kitText, environment_.requestPermission);
            card->addContent(pollingLock_);
        }
        for (const auto& row : model.rows) {
            // Copied for the callback, which runs long after the local model and its rows are
            // gone.
            const SwitchSetting setting = row.setting;
            auto* widget = new AdjustableRow(
                environment_.key(row.label), row.choice, row.lock,
                [this, setting](int v) {
                    environment_.act(StoreAction::SetSwitch{setting, v});
                },
                environment_);
            card->addContent(widget);
            rows_.push_back(widget);
        }
    } else {
        // Equal shapes mean the same settings in the same order, so index i names the same setting
        // in both lists.
        for (std::size_t i = 0; i < model.rows.size(); ++i)
            rows_[i]->update(model.rows[i].choice, model.rows[i].lock);
        if (model.polling) polling_->update(model.polling->polling);
    }
    // Done after both branches, because a newly built selector and lock were given neither the
    // enabled state nor the lock above.
    if (model.polling) {
        pollingRow_->setEnabled(model.polling->isEnabled);
        pollingLock_->setLock(model.polling->lock);
    }
}

}  // namespace cobaltine
