// The stage list editor's edits and the DPI slider's draft.
#include <gtest/gtest.h>

#include "app/cards/DPISliderModel.h"
#include "app/cards/StagesEditorModel.h"
#include "tests/app/cards/WideRange.h"

namespace cobaltine {
namespace {

using Stage = DPIStages::Stage;

// Builds an editor over the wide range. By default the axes are joined and the slots are 1 to 5;
// count holds the fewest and the most stages allowed, both included.
StagesEditorModel editor(DPIStages stages, ClosedRange count, bool separate = false,
                         std::vector<std::uint8_t> slots = {1, 2, 3, 4, 5}) {
    return StagesEditorModel(std::move(stages), wideDPIRange, count, std::move(slots), separate,
                             true, true);
}

TEST(StagesEditor, AddingAndRemovingFollowTheCountAndTheActiveStage) {
    const DPIStages three(2, {Stage(1, 400), Stage(2, 800), Stage(3, 1600)});
    // Three stages with a count of 3 to 3 are at both limits at once, so nothing can be added or
    // removed.
    const auto fixed = editor(three, {3, 3});
    EXPECT_FALSE(fixed.canAdd());
    for (const auto& row : fixed.rows())
        EXPECT_FALSE(row.canRemove) << int(row.id);

    const auto open = editor(three, {1, 5});
    std::vector<bool> removable;
    for (const auto& row : open.rows())
        removable.push_back(row.canRemove);
    EXPECT_EQ(removable, (std::vector<bool>{true, false, true}));  // the active stage stays
    // A refused edit gives no list, rather than the old list unchanged.
    EXPECT_EQ(open.remove(2), std::nullopt);

    // Removing keeps the active id and the order of the others.
    EXPECT_EQ(open.remove(1), DPIStages(2, {Stage(2, 800), Stage(3, 1600)}));
}

TEST(StagesEditor, AddingPicksAFreeSlot) {
    // The list is empty and slot 0 is on offer, yet the new stage takes slot 1.
    EXPECT_EQ(editor(DPIStages(0, {}), {0, 5}, false, {0, 1, 2}).add(),
              DPIStages(0, {Stage(1, 100)}));  // the range's minimum, not slot 0
    // Slots 1 and 2 are taken, so 3 is next. The new stage copies the 900 of the last stage, not
    // the 400 of the active one.
    EXPECT_EQ(editor(DPIStages(1, {Stage(1, 400), Stage(2, 900)}), {1, 5}).add(),
              DPIStages(1, {Stage(1, 400), Stage(2, 900), Stage(3, 900)}));
}

TEST(StagesEditor, EditsOfTheAxes) {
    const RGB red{255, 0, 0};
    // Stage 1 has a colour but no Y, and stage 2 a Y but no colour, so an edit that loses either
    // shows up. The closing 3 has to come through each edit unchanged.
    const DPIStages list(1, {Stage(1, 800, std::nullopt, red), Stage(2, 1600, 1200)}, 3);
    const struct {
        const char* name;
        std::optional<DPIStages> edit;
        DPIStages expected;
    } cases[] = {
        {"apart, X of a stage without Y keeps the Y shown",
         editor(list, {1, 5}, true).setX(1, 1000),
         DPIStages(1, {Stage(1, 1000, 800, red), Stage(2, 1600, 1200)}, 3)},
        {"apart, X keeps the stage's Y", editor(list, {1, 5}, true).setX(2, 2000),
         DPIStages(1, {Stage(1, 800, std::nullopt, red), Stage(2, 2000, 1200)}, 3)},
        {"apart, Y equal to X is stored as none", editor(list, {1, 5}, true).setY(2, 1600),
         DPIStages(1, {Stage(1, 800, std::nullopt, red), Stage(2, 1600)}, 3)},
        {"joined, X drops the vertical value", editor(list, {1, 5}).setX(2, 2000),
         DPIStages(1, {Stage(1, 800, std::nullopt, red), Stage(2, 2000)}, 3)},
        {"activate", editor(list, {1, 5}).activate(2),
         DPIStages(2, {Stage(1, 800, std::nullopt, red), Stage(2, 1600, 1200)}, 3)},
        {"colour", editor(list, {1, 5}).setColor(1, RGB{0, 0, 255}),
         DPIStages(1, {Stage(1, 800, std::nullopt, RGB{0, 0, 255}), Stage(2, 1600, 1200)}, 3)},
    };
    // An edit that was refused is an empty optional and never equals the expected list, so it
    // fails here too.
    for (const auto& c : cases)
        EXPECT_EQ(c.edit, c.expected) << c.name;

    const auto rows = editor(list, {1, 5}, true).rows();
    EXPECT_EQ(rows[0].y, 800);  // a stage without Y shows its X
    EXPECT_EQ(rows[1].y, 1200);
    EXPECT_EQ(rows[0].color, red);
    EXPECT_EQ(rows[1].color, std::nullopt);
    // With the axes joined no Y is shown, even though stage 2 still stores 1200.
    EXPECT_EQ(editor(list, {1, 5}).rows()[1].y, std::nullopt);
}

TEST(DPISlider, ADragCommitsOnceOnReleaseTheSnappedDraft) {
    DPISliderModel slider(800, wideDPIRange);
    slider.press();
    // Positions are tenths of a DPI. Nothing is committed while the handle is held; 1234.4 lies
    // closer to 1250 than to 1200, so 1250 is shown.
    EXPECT_EQ(slider.move(12344), std::nullopt);  // 1234.4
    EXPECT_EQ(slider.shown(), 1250);
    EXPECT_EQ(slider.move(12250), std::nullopt);  // a tie between 1200 and 1250 goes up
    slider.update(3000, wideDPIRange);            // a redraw while held moves nothing
    // The handle keeps its raw position of 1225.0 while the value shown is snapped, so it does not
    // jump under the pointer.
    EXPECT_EQ(slider.position(), 12250);
    EXPECT_EQ(slider.shown(), 1250);
    EXPECT_EQ(slider.release(), 1250);
    EXPECT_EQ(slider.release(), std::nullopt);  // only once
    // The release dropped the draft, and the 3000 that arrived during the drag now shows: 3000
    // times 10.
    EXPECT_EQ(slider.position(), 30000);
}

TEST(DPISlider, APressWithoutMovementWritesNothingAndAnIgnoredChangeShowsTheDevice) {
    DPISliderModel slider(800, wideDPIRange);
    slider.press();
    // Without a move there is no draft to commit, so a mere press does not write the current value
    // again.
    EXPECT_EQ(slider.release(), std::nullopt);
    slider.press();
    (void)slider.move(20000);
    EXPECT_EQ(slider.release(), 2000);
    // The store ignored it: no new value came, so the handle returns to the device's value.
    EXPECT_EQ(slider.shown(), 800);
    EXPECT_EQ(slider.position(), 8000);
}

TEST(DPISlider, AChangeWithoutAPressIsAWholeEdit) {
    DPISliderModel slider(1200, wideDPIRange);
    // One step of the range, 50 DPI, is 500 positions.
    EXPECT_EQ(slider.singleStep(), 500);
    // With no press there is no release to wait for: the move itself returns the value and leaves
    // no draft behind.
    EXPECT_EQ(slider.move(12500), 1250);
    EXPECT_EQ(slider.draft(), std::nullopt);
}

}  // namespace
}  // namespace cobaltine

namespace cobaltine {
namespace {

TEST(DPISlider, PositionsStayInsideAnIntWhateverTheDeviceReports) {
    // In tenths this maximum would be 20,000,000,000, far above the 2,147,483,647 a 32-bit int
    // holds, so the scale falls to one position per DPI.
    const DPIRange huge = *DPIRange::make(100, {{2'000'000'000, 1}});
    DPISliderModel slider(1'500'000'000, huge);
    EXPECT_EQ(slider.positionsPerDPI(), 1);
    EXPECT_EQ(slider.maximumPosition(), 2'000'000'000);
    EXPECT_EQ(slider.position(), 1'500'000'000);
    slider.update(50'000, wideDPIRange);    // back to tenths
    EXPECT_EQ(slider.position(), 260'000);  // outside the range: at its end
}

}  // namespace
}  // namespace cobaltine
