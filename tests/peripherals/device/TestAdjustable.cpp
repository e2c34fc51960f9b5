/*
 * Checks the value type behind an adjustable setting: a current value together with the range or
 * the list of options it may take. The same object answers whether a value is accepted, which
 * allowed one is nearest, which values can be listed and whether there is anything to change. Much
 * of the table data sits at the borders, such as uneven grids, inverted ranges and the limits of
 * int.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "peripherals/device/Adjustable.h"

using namespace cobaltine;
using Unit = Adjustable::Unit;

TEST(Adjustable, RangeAcceptsAndSnapsToItsGrid) {
    const Adjustable a(100, ClosedRange{100, 1000}, 50, Unit::level);
    struct Case {
        int v;
        bool accepted;
    };
    // Being in range is not enough: 125 lies off the grid of 50 that starts at 100. The value 1050
    // is on the grid but outside the range.
    for (auto [v, accepted] : {Case{125, false}, Case{150, true}, Case{1000, true}, Case{100, true},
                               Case{99, false}, Case{1050, false}})
        EXPECT_EQ(a.accepts(v), accepted) << v;

    struct Snap {
        double x;
        int expected;
    };
    // Half a step rounds up: 125 is 0.5 steps above 100 and gives 150. Infinity goes to the upper
    // bound, and NaN must give a defined value because converting it to int would not.
    for (auto [x, expected] : {Snap{124.0, 100}, Snap{125.0, 150}, Snap{20.0, 100},
                               Snap{5000.0, 1000}, Snap{NAN, 100}, Snap{INFINITY, 1000}})
        EXPECT_EQ(a.nearest(x), expected) << x;
}

TEST(Adjustable, UpperBoundOffTheGrid) {
    const Adjustable a(0, ClosedRange{0, 10}, 3, Unit::level);
    EXPECT_EQ(a.values(), (std::vector<int>{0, 3, 6, 9}));
    // The clamp to the upper bound yields 10, although accepts refuses it because the grid stops
    // at 9.
    EXPECT_EQ(a.nearest(11.0), 10);
    EXPECT_FALSE(a.accepts(10));
    EXPECT_EQ(a.bounds(), (ClosedRange{0, 10}));
}

TEST(Adjustable, OptionsKeepTheirOrderAndEarlierOptionsWinTies) {
    const Adjustable a(10, std::vector<int>{30, 10, 20}, Unit::seconds);
    EXPECT_EQ(a.bounds(), (ClosedRange{10, 30}));
    // Both ties go by list position: 15 is as far from 10 as from 20 and 10 is listed earlier,
    // while 25 gives 30 because it precedes 20.
    EXPECT_EQ(a.nearest(15.0), 10);
    EXPECT_EQ(a.nearest(25.0), 30);
    EXPECT_EQ(a.values(), (std::vector<int>{30, 10, 20}));
    EXPECT_TRUE(a.isEditable());

    // Without options the current value stands in for the nearest value and for both bounds.
    const Adjustable empty(7, std::vector<int>{}, Unit::level);
    EXPECT_EQ(empty.nearest(3.0), 7);
    EXPECT_EQ(empty.bounds(), (ClosedRange{7, 7}));
    EXPECT_FALSE(empty.isEditable());
}

TEST(Adjustable, NonPositiveStepIsOne) {
    for (int step : {0, -5}) {
        const Adjustable a(2, ClosedRange{1, 4}, step, Unit::level);
        // The step is corrected on construction, so the stored range already holds 1.
        EXPECT_EQ(std::get<Adjustable::Range>(a.allowed).step, 1);
        EXPECT_EQ(a.values(), (std::vector<int>{1, 2, 3, 4}));
    }
}

TEST(Adjustable, DegenerateRangesNeverLoopOrOverflow) {
    const Adjustable inverted(5, ClosedRange{10, 1}, 1, Unit::level);
    EXPECT_TRUE(inverted.values().empty());
    EXPECT_FALSE(inverted.accepts(5));
    EXPECT_FALSE(inverted.isEditable());

    const Adjustable single(3, ClosedRange{3, 3}, 5, Unit::level);
    EXPECT_FALSE(single.isEditable());
    // One allowed value still counts as editable when the current value differs from it, since 4
    // can move to 3.
    const Adjustable singleElsewhere(4, ClosedRange{3, 3}, 5, Unit::level);
    EXPECT_TRUE(singleElsewhere.isEditable());

    // One step past the last value would overflow int, so listing must stop before it adds.
    const Adjustable edge(INT_MAX, ClosedRange{INT_MAX - 4, INT_MAX}, 2, Unit::level);
    EXPECT_EQ(edge.values(), (std::vector<int>{INT_MAX - 4, INT_MAX - 2, INT_MAX}));
    EXPECT_TRUE(edge.accepts(INT_MAX));
    // The width of this range does not fit in an int, so distances have to be computed in a wider
    // type.
    const Adjustable wide(0, ClosedRange{INT_MIN, INT_MAX}, 1, Unit::level);
    EXPECT_TRUE(wide.accepts(INT_MIN));
    EXPECT_TRUE(wide.accepts(INT_MAX));
    EXPECT_TRUE(wide.isEditable());
}

TEST(Adjustable, UnboundedAndToggles) {
    const auto u = Adjustable::unbounded(7, Unit::seconds);
    EXPECT_EQ(u.values(), (std::vector<int>{7}));
    EXPECT_FALSE(u.isEditable());
    EXPECT_FALSE(u.isBounded);
    EXPECT_TRUE(u.accepts(7));
    EXPECT_FALSE(u.accepts(8));
    EXPECT_FALSE(u.standard.has_value());

    const auto locked = Adjustable::toggle(true, false);
    // A locked toggle offers just its present state, which is why it has a single value and is not
    // editable.
    EXPECT_EQ(locked.value, 1);
    EXPECT_EQ(locked.values(), (std::vector<int>{1}));
    EXPECT_FALSE(locked.isEditable());
    EXPECT_TRUE(locked.isOn());

    const auto open = Adjustable::toggle(false, true);
    EXPECT_EQ(open.value, 0);
    EXPECT_EQ(open.values(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(open.isEditable());
    EXPECT_EQ(open.unit, Unit::toggle);
    EXPECT_TRUE(open.isBounded);
    EXPECT_EQ(Adjustable::toggleValue(true), 1);
}
