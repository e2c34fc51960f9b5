/*
 * Tests the value types behind a pointer device's settings: DPI ranges, DPI stages, polling rates,
 * and the settings object that combines ranges and stages. Ranges and stages are checked alone
 * first, because PointerSettings judges a write by the range's grid and by comparing a new stage
 * list with the held one. The fixture tests change one settings object step by step, so an
 * expectation depends on the lines above it and reordering them changes what is tested.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "peripherals/device/DPIRange.h"
#include "peripherals/device/DPIStages.h"
#include "peripherals/device/PointerSettings.h"
#include "peripherals/device/PollingRate.h"

using namespace cobaltine;
using Stage = DPIStages::Stage;

namespace {

// Stands in a tiny range, 1 to 2, when the given segments are refused, so the test records a
// failure and runs on instead of reading an empty optional. value_or builds that fallback on each
// call, so it has to be a valid range itself.
DPIRange range(int minimum, std::vector<DPIRange::Segment> segments) {
    auto r = DPIRange::make(minimum, std::move(segments));
    EXPECT_TRUE(r.has_value());
    return r.value_or(*DPIRange::make(1, {{2, 1}}));
}

}  // namespace

TEST(DPIRange, SegmentsCountTheirGridFromThePreviousBoundary) {
    // The first segment gives 100, 150 and so on to 1000, the second starts again from 1000 with
    // 1100, 1200 and so on. That is why 1050 is refused, although steps of 50 from 100 would reach
    // it.
    const DPIRange r = range(100, {{1000, 50}, {5000, 100}});
    EXPECT_EQ(r.maximum(), 5000);
    struct Case {
        int dpi;
        bool contained;
    };
    for (auto [dpi, contained] :
         {Case{100, true}, Case{99, false}, Case{125, false}, Case{150, true}, Case{1000, true},
          Case{1050, false}, Case{1100, true}, Case{5000, true}, Case{5100, false}})
        EXPECT_EQ(r.contains(dpi), contained) << dpi;
    EXPECT_EQ(r.step(1000), 50);  // a boundary belongs to the lower segment
    EXPECT_EQ(r.step(1001), 100);
    EXPECT_EQ(r.step(9999), 100);  // beyond the range: the last segment
}

TEST(DPIRange, SnapsToTheNearestGridPointAndTiesGoUp) {
    // The grid runs 50, 150 and so on to 950, and 975 joins it as the maximum. So 970 goes to 975
    // (5 away against 20), while 960 goes to 950 (10 away against 15).
    const DPIRange offGrid = range(50, {{975, 100}});
    EXPECT_TRUE(offGrid.contains(975));  // a segment's maximum, off the grid
    EXPECT_FALSE(offGrid.contains(960));

    const DPIRange stepped = range(100, {{1000, 50}, {5000, 100}});
    struct Snap {
        const DPIRange* range;
        double x;
        int expected;
    };
    // In the stepped range 125 is a tie between 100 and 150 and goes up. 1000.5 already lies
    // between the points 1000 and 1100 and goes down. Values outside, infinities included, end at
    // the nearer bound, and NaN, which compares false with everything, has to give the minimum.
    for (auto [r, x, expected] : {
             Snap{&offGrid, 970, 975},
             Snap{&offGrid, 960, 950},
             Snap{&offGrid, 925, 950},
             Snap{&stepped, 125, 150},
             Snap{&stepped, 124, 100},
             Snap{&stepped, 0, 100},
             Snap{&stepped, 1e9, 5000},
             Snap{&stepped, 1049, 1000},
             Snap{&stepped, 1051, 1100},
             Snap{&stepped, 1000.5, 1000},
             Snap{&stepped, -INFINITY, 100},
             Snap{&stepped, INFINITY, 5000},
             Snap{&stepped, NAN, 100},
         })
        EXPECT_EQ(r->nearest(x), expected) << x;
}

TEST(DPIRange, DeviceReportedNonsenseGivesNoRange) {
    struct Case {
        int minimum;
        std::vector<DPIRange::Segment> segments;
    };
    // The failure message prints the minimum alone, which is 100 in five of these cases, so the
    // segments have to be looked up here.
    for (const auto& [minimum, segments] : {
             Case{100, {{1000, 0}}},               // step 0
             Case{100, {{1000, -50}}},             // negative step
             Case{0, {{1000, 50}}},                // minimum 0
             Case{1000, {{1000, 50}}},             // first maximum not above the minimum
             Case{100, {}},                        // no segments
             Case{100, {{1000, 50}, {900, 10}}},   // inverted: falling maxima
             Case{100, {{1000, 50}, {1000, 10}}},  // not strictly rising
         })
        EXPECT_FALSE(DPIRange::make(minimum, segments).has_value()) << minimum;

    // Extremes stay inside integer arithmetic.
    const DPIRange wide = range(1, {{INT_MAX, INT_MAX - 1}});
    // The one step leads from 1 to 1 + (INT_MAX - 1), exactly INT_MAX, so the range has two
    // points. A further step would overflow int.
    EXPECT_TRUE(wide.contains(INT_MAX));
    EXPECT_TRUE(wide.contains(1));
    EXPECT_FALSE(wide.contains(2));
    // Converting a double this large to int is undefined in C++, so the limit has to be applied
    // before the conversion.
    EXPECT_EQ(wide.nearest(1e12), INT_MAX);
}

TEST(DPIStages, StageDropsAVerticalValueEqualToItsDPI) {
    // An equal vertical value is held as none, so a stage built this way has a vertical value only
    // when its axes differ.
    EXPECT_EQ(Stage(1, 800, 800).vertical, std::nullopt);
    EXPECT_EQ(Stage(1, 800, 400).vertical, 400);
}

TEST(DPIStages, AddingPicksAFreeSlotAndCopiesTheLastDPI) {
    // Slots 1 and 2 are taken, so 3 is picked although 0 is free too. The DPI comes from the last
    // stage, 1600, and the 999 passed in goes unused. Active stage and profile carry over.
    const DPIStages two{1, {Stage(1, 400), Stage(2, 1600)}, 2};
    const auto added = two.adding(999, {0, 1, 2, 3, 4}, 5);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->stages.back(), Stage(3, 1600));
    EXPECT_EQ(added->activeID, 1);
    EXPECT_EQ(added->profile, 2);

    // Without a stage to copy from, the DPI passed in is used, and slot 1 is preferred to the free
    // slot 0.
    const DPIStages empty{};
    const auto first = empty.adding(800, {0, 1}, 5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stages, (std::vector{Stage(1, 800)}));

    // Every free slot is below the lowest in use: the first free one.
    const DPIStages high{2, {Stage(2, 400), Stage(3, 800)}};
    EXPECT_EQ(high.adding(0, {0, 1, 2, 3}, 5)->stages.back().id, 0);
    // Only slot 0 is free for a first stage.
    EXPECT_EQ(empty.adding(800, {0}, 5)->stages.front().id, 0);

    EXPECT_FALSE(two.adding(800, {0, 1, 2, 3, 4}, 2));  // at the limit
    EXPECT_FALSE(two.adding(800, {1, 2}, 5));           // no free slot
    EXPECT_FALSE(empty.adding(800, {}, 5));             // the device reported no slots
    EXPECT_FALSE(empty.adding(800, {1}, 0));            // nor a limit
}

TEST(DPIStages, RemovalKeepsTheMinimumAndTheActiveStage) {
    const DPIStages two{1, {Stage(1, 400), Stage(2, 800)}};
    // The second argument is how many stages have to remain: removing one of two leaves 1, too few
    // for a minimum of 2 but enough for 1.
    EXPECT_FALSE(two.canRemove(2, 2));
    EXPECT_TRUE(two.canRemove(2, 1));
    // Three stages with a minimum of 2 can spare one, so the refusals here come from the id and
    // not from the count.
    const DPIStages three{1, {Stage(1, 400), Stage(2, 800), Stage(3, 1600)}};
    EXPECT_FALSE(three.canRemove(1, 2));  // active
    EXPECT_FALSE(three.canRemove(7, 2));  // no such stage
    EXPECT_TRUE(three.canRemove(3, 2));
}

TEST(DPIStages, DPIOfAStageBelongsToItsProfile) {
    const DPIStages stages{1, {Stage(1, 400), Stage(1, 900)}, 2};
    EXPECT_EQ(stages.dpi(1, 2), 400);  // the first stage with the id
    EXPECT_EQ(stages.dpi(1, 3), std::nullopt);
    EXPECT_EQ(stages.dpi(5, 2), std::nullopt);
    // The parentheses keep the preprocessor from splitting the macro's arguments at the comma
    // inside the braces.
    EXPECT_EQ((DPIStages{1, {Stage(1, 400)}}).dpi(1, 7), 400);  // no profile: any
}

// GoogleTest builds a new fixture for each test, so changes to the settings do not carry over. The
// start is 800 DPI, two stages with stage 1 active, and permission for DPI and stage values but
// not for the active stage.
class PointerSettingsTest : public ::testing::Test {
  protected:
    PointerSettingsTest()
        : settings(800, DPIStages{1, {Stage(1, 400), Stage(2, 800)}}, std::nullopt) {
        settings.range = DPIRange::make(100, {{1000, 50}, {5000, 100}});
        settings.editable = {PointerSetting::dpi, PointerSetting::stageValues};
    }
    PointerSettings settings;
};

TEST_F(PointerSettingsTest, DPIWritesNeedTheRangeAndIndependentAxes) {
    EXPECT_TRUE(settings.allows(800, std::nullopt));
    EXPECT_TRUE(settings.allows(800, 800));  // same as no vertical value
    // 400 is on the grid, so the refusal comes from the axes alone. Once they are independent the
    // same pair passes, and 425, between 400 and 450, shows that the vertical value has to be on
    // the grid too.
    EXPECT_FALSE(settings.allows(800, 400));
    EXPECT_FALSE(settings.allows(825, std::nullopt));
    settings.hasIndependentAxes = true;
    EXPECT_TRUE(settings.allows(800, 400));
    EXPECT_FALSE(settings.allows(800, 425));
    settings.editable.erase(PointerSetting::dpi);
    EXPECT_FALSE(settings.allows(800, std::nullopt));
    // The permission is put back first, so that the next refusal can come only from the lost
    // range.
    settings.editable.insert(PointerSetting::dpi);
    settings.range.reset();
    EXPECT_FALSE(settings.allows(800, std::nullopt));
}

TEST_F(PointerSettingsTest, StageListWrites) {
    DPIStages next = *settings.stages;
    next.activeID = 2;
    EXPECT_FALSE(settings.allows(next));  // only the active stage moves: needs activeStage
    settings.editable.insert(PointerSetting::activeStage);
    EXPECT_TRUE(settings.allows(next));

    settings.editable.clear();
    // Starts again from the held list, which undoes the change of active stage made above.
    next = *settings.stages;
    next.profile = 5;                    // the profile is not compared
    EXPECT_TRUE(settings.allows(next));  // unchanged, even with nothing editable
    next.stages[0].color = RGB{255, 0, 0};
    EXPECT_FALSE(settings.allows(next));  // a colour change is judged as a changed list
    settings.editable.insert(PointerSetting::stageValues);
    EXPECT_TRUE(settings.allows(next));

    next.activeID = 9;
    EXPECT_FALSE(settings.allows(next));  // no stage has the active id
    next.activeID = 1;
    // 1000 is followed by 1100 in the second segment, so 1050 fails, and the corrected 1100 passes
    // as a third stage.
    next.stages.push_back(Stage(3, 1050));
    EXPECT_FALSE(settings.allows(next));  // off the grid
    next.stages.back().dpi = 1100;
    EXPECT_TRUE(settings.allows(next));
    // The list has three stages here, one more than the count range accepts.
    settings.stageCount = ClosedRange{1, 2};
    EXPECT_FALSE(settings.allows(next));
    settings.stageCount = ClosedRange{5, 1};  // inverted: accepts no count
    // Back to two stages, with 450 on the grid, so the inverted count range is the one reason left
    // to refuse. Without a count range the same list passes.
    next.stages.pop_back();
    next.stages[0].dpi = 450;
    EXPECT_FALSE(settings.allows(next));
    settings.stageCount.reset();
    EXPECT_TRUE(settings.allows(next));

    next.stages[0].vertical = 300;
    EXPECT_FALSE(settings.allows(next));  // no independent axes
    settings.hasIndependentAxes = true;
    EXPECT_TRUE(settings.allows(next));
    // 300 passed once the axes were independent; 325 lies between the grid points 300 and 350.
    next.stages[0].vertical = 325;
    EXPECT_FALSE(settings.allows(next));

    EXPECT_FALSE(settings.allows(DPIStages{1, {}}));
    // Copied before the reset, which destroys the held list. An unchanged list would pass if there
    // were still one to compare with.
    const DPIStages current = *settings.stages;
    settings.stages.reset();
    EXPECT_FALSE(settings.allows(current));  // nothing to compare with
}

TEST_F(PointerSettingsTest, RangeSourceAndMissingRange) {
    const auto declared = DPIRange::make(200, {{2000, 100}});
    const auto table = DPIRange::make(100, {{1000, 50}});
    settings.applyRange(std::nullopt, table);
    EXPECT_EQ(settings.range, table);
    settings.applyRange(declared, table);
    EXPECT_EQ(settings.range, declared);
    EXPECT_EQ(PointerSettings::rangeSource(declared, table), DPIRangeSource::device);
    EXPECT_EQ(PointerSettings::rangeSource(std::nullopt, table), DPIRangeSource::table);
    EXPECT_EQ(PointerSettings::rangeSource(std::nullopt, std::nullopt), DPIRangeSource::none);

    settings.editable.insert(PointerSetting::liftOff);
    // With neither source the range goes, and with it the permissions for DPI and stage values,
    // which cannot be judged without a grid. Lift-off does not depend on the range and stays, as
    // does the known DPI.
    settings.applyRange(std::nullopt, std::nullopt);
    EXPECT_EQ(settings.range, std::nullopt);
    EXPECT_EQ(settings.editable, (std::set{PointerSetting::liftOff}));
    EXPECT_EQ(settings.dpi, 800);
}

TEST_F(PointerSettingsTest, EmptinessAndSeparateAxes) {
    EXPECT_FALSE(settings.isEmpty());
    EXPECT_TRUE(PointerSettings().isEmpty());
    EXPECT_FALSE(settings.hasSeparateAxes());
    // Assigned directly, past the constructor: the stage's DPI is 800, so 400 makes its axes
    // differ.
    settings.stages->stages[1].vertical = 400;
    EXPECT_TRUE(settings.hasSeparateAxes());
}

TEST(PollingRate, OptionsIncludeTheCurrentRate) {
    // The listed rates come out sorted with the second 1000 dropped. The current 250 is not among
    // them, so options() adds it in its place while listed() stays as reported.
    const auto rate = PollingRate::make({1000, 500, 1000, 125}, 250);
    ASSERT_TRUE(rate);
    EXPECT_EQ(rate->listed(), (std::vector{125, 500, 1000}));
    EXPECT_EQ(rate->options(), (std::vector{125, 250, 500, 1000}));
    EXPECT_FALSE(rate->isListed());
    EXPECT_TRUE(PollingRate::make({125, 1000}, 1000)->isListed());

    // A device that lists nothing still yields a rate offering its current one.
    const auto bare = PollingRate::make({}, 1000);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->listed().empty());
    EXPECT_EQ(bare->options(), (std::vector{1000}));

    // A current rate has to be above zero, however good the list is.
    EXPECT_FALSE(PollingRate::make({125, 1000}, 0));
    EXPECT_FALSE(PollingRate::make({125, 1000}, -8));
}
