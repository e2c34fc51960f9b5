/*
 * Checks the models behind a keyboard's travel and rapid trigger sliders and its list of rows as
 * plain values, with no widget involved. The tests build a model from a key state, a range and
 * sometimes a draft, then compare what it shows and the StoreAction it would write. Two helpers
 * prepare the input: one fills the analog key state, the other supplies the legends and caps from
 * which the snap tap keys get their names. Each test builds its own models, so no state passes
 * between them.
 */
#include <gtest/gtest.h>

#include "app/cards/KeyboardRowsModel.h"
#include "app/cards/RapidTriggerRowsModel.h"
#include "app/cards/TravelSliderModel.h"
#include "peripherals/input/InputLayout.h"
#include "tests/app/inputs/KeyTextLocalizer.h"

namespace cobaltine {
namespace {

using Direction = RapidTriggerRowsModel::Direction;

// Travel is held in whole tenths of a millimetre while a draft may be fractional: 12.46 becomes
// 12, shown as 1.2, and 12.5 rounds up to 13. The shown and the committed value must use the same
// rounding, or the user would get a value other than the one on screen.
TEST(TravelSliderModel, ShowsAndCommitsTheDraftRoundedToTenths) {
    struct Case {
        std::optional<double> draft;
        double millimetres;
        std::optional<int> committed;
    };
    const std::vector<Case> cases{
        {12.46, 1.2, 12},
        {12.5, 1.3, 13},
        {12.49, 1.2, 12},
        {std::nullopt, 2.0, std::nullopt},  // never moved: the committed value, nothing written
    };
    for (const auto& c : cases) {
        const TravelSliderModel slider{20, {1, 40}, c.draft};
        // -1 lies outside the range 1 to 40, so in a failure message it marks the case without a
        // draft.
        EXPECT_DOUBLE_EQ(slider.millimetres(), c.millimetres) << c.draft.value_or(-1);
        EXPECT_EQ(slider.committed(), c.committed) << c.draft.value_or(-1);
    }
}

// A switched-off trigger has no sliders even though it holds 5 and 7. Switched on, it has one
// slider under the plain key while there is no release value, and press followed by release under
// separate keys once there is one.
TEST(RapidTriggerRows, SlidersFollowTheSeparateReleaseValue) {
    const ClosedRange range{1, 25};
    EXPECT_TRUE((RapidTriggerRowsModel{{false, 5, 7}, range}.sliders().empty()));
    EXPECT_EQ((RapidTriggerRowsModel{{true, 5}, range}.sliders()),
              (std::vector<RapidTriggerRowsModel::Slider>{
                  {Direction::press, "keyboard.sensitivity", 5}}));
    EXPECT_EQ((RapidTriggerRowsModel{{true, 5, 7}, range}.sliders()),
              (std::vector<RapidTriggerRowsModel::Slider>{
                  {Direction::press, "keyboard.sensitivity.press", 5},
                  {Direction::release, "keyboard.sensitivity.release", 7}}));
}

// A change to one part returns the complete value, so the untouched parts must be carried over:
// the release value 9 survives switching on. Switching on also brings a press value into the range
// 1 to 25, so 0 becomes 1 and 40 becomes 25.
TEST(RapidTriggerRows, ChangesGiveTheWholeValue) {
    const RapidTriggerRowsModel below{{false, 0, 9}, {1, 25}};
    EXPECT_EQ(below.toggled(true), (RapidTrigger{true, 1, 9}));  // the nearest bound
    const RapidTriggerRowsModel above{{false, 40}, {1, 25}};
    EXPECT_EQ(above.toggled(true), (RapidTrigger{true, 25}));
    const RapidTriggerRowsModel on{{true, 5, 7}, {1, 25}};
    // Switching off keeps 5 and 7, so they are still there when the trigger is switched on again.
    EXPECT_EQ(on.toggled(false), (RapidTrigger{false, 5, 7}));
    EXPECT_EQ(on.moved(Direction::press, 3), (RapidTrigger{true, 3, 7}));
    EXPECT_EQ(on.moved(Direction::release, 11), (RapidTrigger{true, 5, 11}));
}

// Only the snap tap pair varies between callers. The travel 15 and the sensitivity 3 lie inside
// their ranges, so no clamping can disturb the expected values.
AnalogKeysState fullKeyboard(std::optional<std::vector<int>> pair) {
    AnalogKeysState keys;
    keys.travel = Travel{15, RapidTrigger{true, 3}};
    keys.isContinuous = false;
    keys.snapTap = SnapTap::make(false, std::move(pair));
    keys.actuation = {1, 40};
    keys.sensitivity = {1, 25};
    return keys;
}

// Both maps use the same key numbers as the snap tap pair, so a test can leave out the legend or
// the cap of one key in the pair.
DeviceState withCaps(std::map<int, std::string> legends, std::map<int, InputAction> caps) {
    KeyboardArrangement arrangement;
    arrangement.legends = std::move(legends);
    arrangement.caps = std::move(caps);
    DeviceState state;
    state.inputs = InputLayout(InputLayout::Fields{.arrangement = std::move(arrangement)});
    return state;
}

TEST(KeyboardRows, RowsWithTheirLocksAndWrites) {
    const std::map<Stored, Lock> locks{{Stored::rapidTrigger, Lock::checking},
                                       {Stored::snapTap, Lock::rejected}};
    const auto model =
        KeyboardRowsModel::make(fullKeyboard(std::vector{4, 7}), {}, locks, keyTextLocalizer());
    // The lines below dereference these optionals, so the test has to stop here if a row is
    // missing.
    ASSERT_TRUE(model.actuation && model.rapid && model.continuous && model.snap);
    // No lock was passed for actuation, so its row carries none, while the two locks given reach
    // their own rows.
    EXPECT_EQ(*model.actuation, (KeyboardRowsModel::Actuation{15, {1, 40}, std::nullopt}));
    EXPECT_EQ(model.rapid->lock, Lock::checking);
    EXPECT_EQ(model.rapid->rows.sensitivity, (ClosedRange{1, 25}));
    EXPECT_EQ(model.snap->lock, Lock::rejected);
    EXPECT_TRUE(model.snap->isEnabled);

    EXPECT_EQ(KeyboardRowsModel::setActuation(12),
              StoreAction(StoreAction::SetActuation{12, std::nullopt}));
    EXPECT_EQ(KeyboardRowsModel::setRapidTrigger({true, 4}),
              StoreAction(StoreAction::SetRapidTrigger{{true, 4}, std::nullopt}));
    EXPECT_EQ(KeyboardRowsModel::setContinuous(true),
              StoreAction(StoreAction::SetContinuousRapidTrigger{true}));
    // Unlike the three writes above, this one needs the model instance, because the action carries
    // the pair 4 and 7 along with the new switch state.
    EXPECT_EQ(model.setSnapTap(true),
              StoreAction(StoreAction::SetSnapTap{*SnapTap::make(true, std::vector{4, 7})}));
}

// Names follow the order of the pair, not that of the key numbers, and one key that cannot be
// named drops both names.
TEST(KeyboardRows, SnapTapNamesBothKeysOrNone) {
    const auto a = InputAction::key(0, 0x04);
    const auto d = InputAction::key(0, 0x07);
    struct Case {
        const char* name;
        std::optional<std::vector<int>> pair;
        DeviceState state;
        std::optional<std::pair<std::string, std::string>> names;
    };
    // In the fourth case key 4 shows its legend Q, which wins over its action. Key 7 has no
    // legend, so its action, modifier 0x02 with key 0x07, is written out as a shifted D.
    const std::vector<Case> cases{
        {"both keys", std::vector{4, 7}, withCaps({{4, "A"}, {7, "D"}}, {{4, a}, {7, d}}),
         std::pair<std::string, std::string>{"A", "D"}},
        {"in pair order", std::vector{7, 4}, withCaps({{4, "A"}, {7, "D"}}, {{4, a}, {7, d}}),
         std::pair<std::string, std::string>{"D", "A"}},
        {"one cap only", std::vector{4, 7}, withCaps({{4, "A"}, {7, "D"}}, {{4, a}}), std::nullopt},
        {"a cap without legend is named by its action", std::vector{4, 7},
         withCaps({{4, "Q"}}, {{4, a}, {7, InputAction::key(0x02, 0x07)}}),
         std::pair<std::string, std::string>{"Q", "\u21E7D"}},
        {"no layout", std::vector{4, 7}, DeviceState{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto model =
            KeyboardRowsModel::make(fullKeyboard(c.pair), c.state, {}, keyTextLocalizer());
        EXPECT_EQ(model.snap->names, c.names) << c.name;
    }
    EXPECT_EQ(snapTapLabel("Snap tap", std::pair<std::string, std::string>{"A", "D"}),
              "Snap tap (A \u2194 D)");
    EXPECT_EQ(snapTapLabel("Snap tap", std::nullopt), "Snap tap");
}

// Switching on needs two keys to write, so without a pair there is no action at all. Switching off
// is still a complete value and does give one.
TEST(KeyboardRows, SnapTapWithoutAPairIsDisabledAndCannotBeSwitchedOn) {
    const auto model =
        KeyboardRowsModel::make(fullKeyboard(std::nullopt), {}, {}, keyTextLocalizer());
    EXPECT_FALSE(model.snap->isEnabled);
    EXPECT_EQ(model.snap->names, std::nullopt);
    EXPECT_EQ(model.setSnapTap(true), std::nullopt);
    EXPECT_EQ(model.setSnapTap(false),
              StoreAction(StoreAction::SetSnapTap{*SnapTap::make(false, std::nullopt)}));
}

// An actuation range alone makes no row, since there is no travel value to go with it.
TEST(KeyboardRows, AKeyboardWithoutSettingsHasNoRows) {
    AnalogKeysState keys;
    keys.actuation = {1, 40};
    EXPECT_TRUE(KeyboardRowsModel::make(keys, {}, {}, keyTextLocalizer()).isEmpty());
}

}  // namespace
}  // namespace cobaltine
