// Palette marks, value labels, stepper targets and the DPI entry's typed text.
#include <gtest/gtest.h>

#include "app/cards/Palette.h"
#include "app/cards/StageFieldModel.h"
#include "app/cards/Steps.h"
#include "app/cards/ValueLabels.h"

namespace cobaltine {
namespace {

// Dereferences the result without a check, so the segments passed in must be ones that make
// accepts.
DPIRange range(int minimum, std::vector<DPIRange::Segment> segments) {
    return *DPIRange::make(minimum, std::move(segments));
}

TEST(Palette, OnlyAnExactColourIsMarked) {
    // The marks follow the palette's order, one for each of its eight colours. The second case
    // differs from the second colour by 1 in blue alone, which is enough to leave it unmarked.
    const struct {
        std::optional<RGB> selection;
        std::vector<bool> marks;
    } cases[] = {
        {RGB{255, 128, 0}, {false, true, false, false, false, false, false, false}},
        {RGB{255, 128, 1}, std::vector<bool>(8, false)},
        {std::nullopt, std::vector<bool>(8, false)},
    };
    for (const auto& c : cases) {
        std::vector<bool> marks;
        for (const RGB& colour : palette)
            marks.push_back(isMarked(colour, c.selection));
        EXPECT_EQ(marks, c.marks);
    }
}

TEST(ValueLabels, Durations) {
    // A duration takes the largest unit that divides it evenly. 5400 is one and a half hours and
    // becomes 90 minutes; 90 is one and a half minutes and stays in seconds. 0 is a multiple of an
    // hour, so it reads as 0 hours.
    const std::pair<int, CardText> cases[] = {
        {0, CardText::key("unit.hours", 0)},     {3600, CardText::key("unit.hours", 1)},
        {120, CardText::key("unit.minutes", 2)}, {5400, CardText::key("unit.minutes", 90)},
        {61, CardText::key("unit.seconds", 61)}, {90, CardText::key("unit.seconds", 90)},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(durationLabel(seconds), text) << seconds;
}

TEST(ValueLabels, ByUnit) {
    using Unit = Adjustable::Unit;
    // The value is passed apart from the choice, so an option other than the current one can be
    // labelled: 3 is labelled for a choice that stands at 2. A portion is a share of the range's
    // upper end, 3 of 4 being 75 percent. The fourth argument of a level marks the default, and
    // only that value gets the default's text. Seconds are worded as durations.
    const struct {
        int value;
        Adjustable choice;
        CardText text;
    } cases[] = {
        {3, Adjustable(3, ClosedRange{0, 4}, 1, Unit::portion), CardText::key("unit.percent", 75)},
        {1, Adjustable(1, ClosedRange{0, 1}, 1, Unit::portion), CardText::key("unit.percent", 100)},
        // 1 of 8 is 12.5: halves go away from zero.
        {1, Adjustable(1, ClosedRange{0, 8}, 1, Unit::portion), CardText::key("unit.percent", 13)},
        {2, Adjustable(2, {1, 2, 3}, Unit::level, 2), CardText::key("sensor.surface.default")},
        {3, Adjustable(2, {1, 2, 3}, Unit::level, 2), CardText::digits(3)},
        {2, Adjustable(2, {1, 2, 3}, Unit::level), CardText::digits(2)},
        {1, Adjustable::toggle(true, true), CardText::digits(1)},
        {40, Adjustable(40, {20, 40}, Unit::percent), CardText::key("unit.percent", 40)},
        {8, Adjustable(8, {4, 8}, Unit::milliseconds), CardText::key("unit.milliseconds", 8)},
        {600, Adjustable(600, {60, 600}, Unit::seconds), CardText::key("unit.minutes", 10)},
        {-2, Adjustable(-2, ClosedRange{-5, 5}, 1, Unit::degrees),
         CardText::key("unit.degrees", -2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adjustableLabel(c.value, c.choice), c.text) << c.value;
}

TEST(Steps, DPIStepsLandOnTheGridInThePressedDirection) {
    // Steps are 50 up to 5000 and 100 from there to 26000, so a step that starts at 5000 depends
    // on its direction.
    const DPIRange two = range(100, {{5000, 50}, {26000, 100}});
    // At either end the result is empty, not the same value again, so a caller can tell that no
    // step is left. From 25950 a step up still reaches the maximum.
    const struct {
        int dpi;
        StepDirection direction;
        std::optional<int> expected;
    } cases[] = {
        // 5000 + 50 falls between 5000 and 5100 of the upper segment's grid.
        {5000, StepDirection::up, 5100},
        {5100, StepDirection::down, 5000},
        {5000, StepDirection::down, 4950},
        {1234, StepDirection::up, 1300},  // off the grid: snapped upwards
        {100, StepDirection::down, std::nullopt},
        {26000, StepDirection::up, std::nullopt},
        {25950, StepDirection::up, 26000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dpiStep(two, c.dpi, c.direction), c.expected) << c.dpi;
}

TEST(Steps, AdjustableStepsFollowTheAllowedValues) {
    using Unit = Adjustable::Unit;
    // The range 0 to 10 by 3 allows 0, 3, 6 and 9. A value off that grid goes to its neighbour in
    // the pressed direction: 4 goes up to 6 and down to 3. 50 lies above its range, so it cannot
    // go up, and down brings it to the upper end, 10.
    const struct {
        Adjustable choice;
        std::optional<int> up;
        std::optional<int> down;
    } cases[] = {
        // 9 + 3 would be clamped to 10, which the range 0...10 step 3 does not allow.
        {Adjustable(9, ClosedRange{0, 10}, 3, Unit::level), std::nullopt, 6},
        {Adjustable(0, ClosedRange{0, 10}, 3, Unit::level), 3, std::nullopt},
        {Adjustable(4, ClosedRange{0, 10}, 3, Unit::level), 6, 3},  // off the grid
        {Adjustable(50, ClosedRange{-10, 10}, 5, Unit::level), std::nullopt, 10},
        {Adjustable(2, {1, 2, 3}, Unit::level), std::nullopt, std::nullopt},  // not stepped
    };
    for (const auto& c : cases) {
        EXPECT_EQ(adjustableStep(c.choice, StepDirection::up), c.up) << c.choice.value;
        EXPECT_EQ(adjustableStep(c.choice, StepDirection::down), c.down) << c.choice.value;
    }
}

TEST(StageField, ReturnCommitsTheTypedNumberSnappedIntoTheRange) {
    // One field serves all the cases, so each result must come from the text just typed and not
    // from what an earlier case left behind.
    StageFieldModel field(800, range(100, {{26000, 50}}));
    // A whole number is always committed, moved into the range or to the nearest step: 1234
    // becomes 1250. Twenty digits overflow even 64 bits and still count as too large, not as
    // unreadable. Text that is no whole number commits nothing. Spaces around the number are
    // ignored.
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"123456", 26000},
        {"0", 100},
        {"-5", 100},
        {"1234", 1250},
        {" 800 ", 800},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999", 26000},
    };
    for (const auto& [typed, committed] : cases) {
        field.type(typed);
        EXPECT_EQ(field.submit(), committed) << typed;
        EXPECT_EQ(field.text(), typed);  // Return never rewrites the text itself
    }
}

TEST(StageField, TheTypedTextFollowsOnlyAChangedValue) {
    const DPIRange r = range(100, {{26000, 50}});
    StageFieldModel field(800, r);
    EXPECT_EQ(field.text(), "800");
    field.type("95");
    // The value is still 800, so the half-typed 95 survives a redraw; the result tells whether the
    // text was replaced.
    EXPECT_FALSE(field.update(800, r));
    EXPECT_EQ(field.text(), "95");
    EXPECT_TRUE(field.update(1600, r));
    EXPECT_EQ(field.text(), "1600");
    // The step starts from the updated 1600 and not from the 800 the field was made with.
    EXPECT_EQ(field.step(StepDirection::up), 1650);
}

}  // namespace
}  // namespace cobaltine
