// The main window's profile card: its options, which can be picked, the lock of the active
// profile, and a re-render that keeps the choice in place.
#include <gtest/gtest.h>

#include "app/kit/KitLabel.h"
#include "app/kit/MouseClick.h"
#include "app/kit/SegmentButton.h"
#include "app/window/ProfileCard.h"
#include "tests/app/kit/KeyTexts.h"

namespace cobaltine {
namespace {

// Profiles 1 and 2 stored, slot 3 free (so not selectable), 1 active.
ProfileState threeSlots(std::optional<int> standard) {
    return ProfileState::derive(1, {1, 2}, std::vector<int>{1, 2, 3}, false, false, false,
                                standard);
}

struct ProfileCardWidget : ::testing::Test {
    std::vector<StoreAction> actions;
    CardEnvironment environment{.translate = keyTranslator(),
                                .kitText = keyItself,
                                .requestPermission = {},
                                .perform = [this](const StoreAction& a) { actions.push_back(a); }};

    std::unique_ptr<ProfileCard> card(const ProfileState& profiles, const SettingLocks& locks = {},
                                      bool canAct = true) {
        auto widget = std::make_unique<ProfileCard>(profiles, locks, canAct, environment);
        widget->show();
        return widget;
    }
};

QStringList labels(const Segmented<int>& choice) {
    QStringList texts;
    for (int i = 0; i < choice.count(); ++i)
        texts.push_back(choice.segment(i)->text());
    return texts;
}

TEST_F(ProfileCardWidget, OptionsFollowTheRowsAndTheStandardProfile) {
    struct Case {
        std::optional<int> standard;
        QStringList labels;
    };
    for (const auto& c :
         {Case{1, {"profile.default", "2", "3"}}, Case{std::nullopt, {"1", "2", "3"}},
          Case{2, {"1", "profile.default", "3"}}}) {
        const auto widget = card(threeSlots(c.standard));
        EXPECT_EQ(widget->card()->title()->text(), "label.profile");
        EXPECT_EQ(labels(*widget->choice()), c.labels);
        EXPECT_TRUE(widget->choice()->segment(0)->isSelected());
        EXPECT_FALSE(widget->choice()->segment(1)->isSelected());
    }
}

TEST_F(ProfileCardWidget, PickingASelectableProfileActivatesIt) {
    const auto widget = card(threeSlots(1));
    EXPECT_TRUE(widget->choice()->segment(1)->isEnabled());
    EXPECT_FALSE(widget->choice()->segment(2)->isEnabled());
    mouseClick(widget->choice()->segment(2));  // the free slot 3 cannot be chosen
    EXPECT_TRUE(actions.empty());
    mouseClick(widget->choice()->segment(1));
    EXPECT_EQ(actions, std::vector<StoreAction>{StoreAction::ActivateProfile{2}});
    // The card shows the new profile only when the store reports it.
    EXPECT_TRUE(widget->choice()->segment(0)->isSelected());
}

TEST_F(ProfileCardWidget, LockedOrUnableToActDisablesTheChoice) {
    struct Case {
        SettingLocks locks;
        bool canAct;
        std::optional<QString> reason;
    };
    const std::vector<Case> cases{
        {{{Stored::activeProfile, Lock::rejected}}, true, "lock.rejected"},
        {{}, false, std::nullopt},
        // The lock of another setting leaves the choice alone.
        {{{Stored::rate, Lock::checking}}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto widget = card(threeSlots(1), c.locks, c.canAct);
        const bool open = c.canAct && !c.reason;
        EXPECT_EQ(widget->choice()->segment(1)->isEnabled(), open);
        EXPECT_EQ(widget->lockable()->reason()->isVisible(), c.reason.has_value());
        EXPECT_EQ(widget->lockable()->reason()->text(), c.reason.value_or(QString()));
        mouseClick(widget->choice()->segment(1));
        EXPECT_EQ(actions.size(), open ? 1u : 0u);
        actions.clear();
    }
}

TEST_F(ProfileCardWidget, UpdateKeepsTheChoiceWhileTheRowsStayTheSame) {
    const auto widget = card(threeSlots(1), {{Stored::activeProfile, Lock::checking}}, false);
    Segmented<int>* choice = widget->choice();

    // Profile 2 active and slot 3 now stored: the same rows, so the same segments, updated.
    widget->update(
        ProfileState::derive(2, {1, 2, 3}, std::vector<int>{1, 2, 3}, false, false, false, 1), {},
        true);
    EXPECT_EQ(widget->choice(), choice);
    EXPECT_TRUE(choice->segment(1)->isSelected());
    EXPECT_TRUE(choice->segment(2)->isEnabled());
    EXPECT_FALSE(widget->lockable()->lock());
    mouseClick(choice->segment(2));
    EXPECT_EQ(actions, std::vector<StoreAction>{StoreAction::ActivateProfile{3}});

    // Another standard profile changes the labels: the choice is built anew.
    widget->update(threeSlots(std::nullopt), {}, true);
    EXPECT_NE(widget->choice(), choice);
    EXPECT_EQ(labels(*widget->choice()), (QStringList{"1", "2", "3"}));
}

}  // namespace
}  // namespace cobaltine
