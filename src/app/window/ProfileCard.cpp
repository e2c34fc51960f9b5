/*
 * Fills a card with one segment per profile option. The constructor hands over to `update`, which
 * builds the segments and their lock when the numbers or labels differ from those last shown, then
 * applies the active profile, selectable values, enabled state and lock to whichever control
 * stands.
 */
#include "app/window/ProfileCard.h"

#include "app/cards/ProfileChoice.h"

namespace cobaltine {

ProfileCard::ProfileCard(const ProfileState& profiles, const SettingLocks& locks, bool canAct,
                         const CardEnvironment& environment, QWidget* parent)
    : CardFrame(parent), environment_(environment) {
    update(profiles, locks, canAct);
}

void ProfileCard::update(const ProfileState& profiles, const SettingLocks& locks, bool canAct) {
    const ProfileChoice model = ProfileChoice::of(profiles);
    std::vector<std::pair<int, CardText>> shape;
    for (const auto& option : model.options)
        shape.emplace_back(option.number, option.label);
    // `shown_` starts without a value, which differs even from an empty list, so the first call
    // builds the controls and the pointers used below are set.
    if (shown_ != shape) {
        shown_ = std::move(shape);
        Card* card = replace(environment_.key("label.profile"));
        choice_ = new Segmented<int>(
            model.segments([this](const CardText& text) { return environment_.text(text); }),
            std::nullopt, std::nullopt,
            [this](const int& number) { environment_.act(StoreAction::ActivateProfile{number}); });
        lockable_ = new Lockable({choice_}, environment_.kitText, environment_.requestPermission);
        card->addContent(lockable_);
    }
    choice_->setSelection(model.active);
    choice_->setEnabledValues(model.selectable());
    choice_->setEnabled(canAct);
    lockable_->setLock(lockOf(locks, Stored::activeProfile));
}

}  // namespace cobaltine
