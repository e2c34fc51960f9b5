// The hold, lift-off, polling and stage selector rows: what they show and the actions they give.
#include <QApplication>
#include <QBoxLayout>

#include <gtest/gtest.h>

#include "app/cards/ColorWell.h"
#include "app/cards/HoldRow.h"
#include "app/cards/LiftOffRow.h"
#include "app/cards/PollingSelector.h"
#include "app/cards/StageField.h"
#include "app/cards/StageSelector.h"
#include "app/cards/Swatches.h"
#include "app/kit/SegmentButton.h"
#include "tests/app/cards/WideRange.h"
#include "tests/app/kit/MouseClick.h"

namespace cobaltine {
namespace {

// Collects what the rows perform. The environment's callback captures the fixture, so a row must
// not outlive it; the tests keep their rows as locals, which are gone before the fixture is.
class RowWidgets : public ::testing::Test {
  protected:
    std::vector<StoreAction> actions;
    CardEnvironment environment{
        keyTranslator(), {}, {}, [this](const StoreAction& action) { actions.push_back(action); }};
};

TEST_F(RowWidgets, TheHoldRowCommitsTheWholeStage) {
    std::vector<HoldStage> commits;
    const RGB red{255, 0, 0};
    HoldRow row(
        HoldStage(400, false, red), wideDPIRange, true,
        [&](const HoldStage& h) { commits.push_back(h); }, environment);
    // No update follows the first click, so the second commit starts again from the stage the row
    // was given: it has the new blue but false, not the true of the click before. A click reports
    // a whole stage and does not change the row's own.
    row.toggle()->click();
    row.colorWell()->swatches()->swatch(5)->click();
    EXPECT_EQ(commits, (std::vector<HoldStage>{HoldStage(400, true, red),
                                               HoldStage(400, false, RGB{0, 0, 255})}));

    // No colour: no well; no range: the DPI read-only.
    row.update(HoldStage(800, true), std::nullopt, true);
    EXPECT_EQ(row.colorWell(), nullptr);
    EXPECT_EQ(row.field(), nullptr);
    EXPECT_EQ(row.readOnly()->text(), "800");
    EXPECT_TRUE(row.readOnly()->isVisibleTo(&row));
    QApplication::processEvents();  // the retired widgets are deleted later
}

TEST_F(RowWidgets, LiftOffWritesThePosition) {
    const LiftOffState liftOff{
        0, {LiftOffState::Height::low, LiftOffState::Height::medium, LiftOffState::Height::high}};
    LiftOffRow row("label.liftOff", liftOff, environment);
    Segmented<int>* segmented = row.segmented();
    EXPECT_TRUE(segmented->segment(0)->isSelected());
    EXPECT_EQ(segmented->segment(2)->text(), "liftOff.high");
    mouseClick(segmented->segment(2));
    // The action carries the position in the list of heights, here 2 for high, not the height
    // itself.
    EXPECT_EQ(actions, std::vector<StoreAction>{StoreAction::SetLiftOff{2}});
    row.update(LiftOffState{2, liftOff.heights});
    // The segments are read through the pointer taken before the update, so the control must
    // survive it.
    EXPECT_EQ(row.segmented(), segmented);  // same heights: kept
    EXPECT_TRUE(segmented->segment(2)->isSelected());
}

TEST_F(RowWidgets, PollingRatesAscendingAndBareNumbersWhenNarrow) {
    // The rates are given out of order. Sorted they are 125, 250, 500 and 1000, so index 2 is the
    // current 500 and index 3 is 1000.
    const auto polling = *PollingRate::make({1000, 125, 500, 250}, 500);
    PollingSelector selector(polling, environment);
    EXPECT_EQ(selector.labelled()->segment(0)->text(), "unit.hertz(125)");
    EXPECT_EQ(selector.bare()->segment(3)->text(), "1000");
    EXPECT_TRUE(selector.bare()->segment(2)->isSelected());
    EXPECT_EQ(selector.fits()->arrangementFor(10000), 0);
    // At exactly the width of the bare numbers the labelled form no longer fits, and the second
    // arrangement is picked.
    EXPECT_EQ(selector.fits()->arrangementFor(selector.bare()->sizeHint().width()), 1);
    mouseClick(selector.bare()->segment(3));
    mouseClick(selector.labelled()->segment(3));
    // Both forms must give the same action: a copy of the rate with only the hertz changed, so the
    // offered rates travel with the choice.
    StoreAction::SetPollingRate chosen{polling};
    chosen.rate.hertz = 1000;
    EXPECT_EQ(actions, (std::vector<StoreAction>{chosen, chosen}));
}

TEST_F(RowWidgets, ThePollingRowFallsBackToBareNumbersUnderItsLabel) {
    PollingSelector row(*PollingRate::make({125, 250, 500, 1000, 2000, 4000, 8000}, 1000),
                        environment, QString("label.polling.short"));
    const int labelled = row.labelled()->sizeHint().width();
    const int bare = row.bare()->sizeHint().width();
    // The extra 400 leaves room for the row's label beside the segments; without it the label has
    // to move above them.
    EXPECT_EQ(row.fits()->arrangementFor(labelled + 400), 0);  // one line
    EXPECT_EQ(row.fits()->arrangementFor(labelled), 1);        // label above, with units
    EXPECT_EQ(row.fits()->arrangementFor(bare), 2);            // label above, bare numbers
    // A larger minimum would keep a layout from ever making the row narrow enough for the bare
    // numbers.
    EXPECT_LE(row.minimumSizeHint().width(), bare);
}

TEST_F(RowWidgets, TheStageSelectorOffersEveryStageAlsoTwoOfEqualDPI) {
    using Stage = DPIStages::Stage;
    std::vector<std::uint8_t> picks;
    StageSelector selector(DPIStages(1, {Stage(1, 800), Stage(2, 800)}), true,
                           [&](std::uint8_t id) { picks.push_back(id); });
    ASSERT_EQ(selector.segmented()->count(), 2);
    EXPECT_EQ(selector.segmented()->segment(1)->text(), "800");
    // Both segments read 800, so only the id can tell them apart: the second one reports 2.
    mouseClick(selector.segmented()->segment(1));
    EXPECT_EQ(picks, std::vector<std::uint8_t>{2});
    // The active id moves to 2 and the flag turns the control off; the selection still shows while
    // it is disabled.
    selector.update(DPIStages(2, {Stage(1, 800), Stage(2, 800)}), false);
    EXPECT_TRUE(selector.segmented()->segment(1)->isSelected());
    EXPECT_FALSE(selector.segmented()->isEnabled());
}

}  // namespace
}  // namespace cobaltine
