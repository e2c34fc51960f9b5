/*
 * Turns the model made from the wheel state and locks into toggle rows and keeps them current. The
 * constructor and later changes both go through update, which builds new rows when the list of
 * settings differs and otherwise refreshes the existing ones.
 */
#include "app/cards/WheelCard.h"

#include "app/kit/ToggleRow.h"

namespace cobaltine {

WheelCard::WheelCard(const WheelState& wheel, const SettingLocks& locks,
                     const CardEnvironment& environment, QWidget* parent)
    : CardFrame(parent), environment_(environment) {
    update(wheel, locks);
}

void WheelCard::update(const WheelState& wheel, const SettingLocks& locks) {
    const auto model = WheelCardModel::make(wheel, locks);
    std::vector<WheelSetting> settings;
    for (const auto& row : model.rows)
        settings.push_back(row.setting);
    if (card() == nullptr || settings != shown_) {
        shown_ = settings;
        rows_.clear();
        Card* card = replace(environment_.key(model.title));
        for (const auto& row : model.rows) {
            // Copied for the callback, which outlives the model row it came from.
            const WheelSetting setting = row.setting;
            auto* toggle =
                new ToggleRow(environment_.key(row.label), row.isOn, [this, setting](bool on) {
                    environment_.act(StoreAction::SetWheel{setting, on});
                });
            auto* lockable =
                new Lockable({toggle}, environment_.kitText, environment_.requestPermission);
            card->addContent(lockable);
            rows_.emplace_back(lockable, toggle);
        }
    }
    // Runs after a rebuild too, since locks are set nowhere else. Index i fits both lists because
    // rows_ was built in the model's order.
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        rows_[i].second->setOn(model.rows[i].isOn);
        rows_[i].first->setLock(model.rows[i].lock);
    }
}

}  // namespace cobaltine
