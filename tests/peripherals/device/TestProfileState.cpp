/*
 * Tests how the profile lists are derived from the current profile, the stored ones and the slots
 * a device reports, and when a request based on an older current profile is refused. One further
 * test covers when an indicator state counts as empty.
 */
#include <gtest/gtest.h>

#include "peripherals/device/IndicatorState.h"
#include "peripherals/device/ProfileState.h"

using namespace cobaltine;
using Row = ProfileState::Row;

TEST(ProfileState, DerivedFromStoredAndSlots) {
    // The current profile 3 is added to the stored ones although the list lacks it, and the result
    // is sorted. Slots 4 and 5 hold nothing and can be created. Of the stored three, 3 is current
    // and 1 is the last argument, which leaves 2 to delete.
    const auto s =
        ProfileState::derive(3, {2, 1}, std::vector<int>{1, 2, 3, 4, 5}, true, true, true, 1);
    EXPECT_EQ(s.stored, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.slots, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.selectable, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.creatable, (std::vector<int>{4, 5}));
    EXPECT_EQ(s.deletable, (std::vector<int>{2}));
    EXPECT_TRUE(s.isLimitKnown);
    EXPECT_TRUE(s.confirmsActivation);
    EXPECT_EQ(s.reachable(), 5);
    EXPECT_EQ(s.rows(), (std::vector<Row>{{1, true, false, true},
                                          {2, false, false, true},
                                          {3, false, true, true},
                                          {4, false, false, false},
                                          {5, false, false, false}}));
}

TEST(ProfileState, UnknownLimitAndNoPermissions) {
    // The repeated 2 is folded into one, and without reported slots the stored profiles serve as
    // the slots.
    const auto s =
        ProfileState::derive(3, {2, 1, 2}, std::nullopt, true, false, false, std::nullopt);
    EXPECT_EQ(s.slots, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(s.creatable.empty());
    EXPECT_TRUE(s.deletable.empty());
    EXPECT_FALSE(s.isLimitKnown);
    EXPECT_EQ(s.reachable(), 3);

    // Slots the device did not list still include every stored profile.
    const auto t = ProfileState::derive(7, {}, std::vector<int>{1, 2}, true, true, false, 1);
    EXPECT_EQ(t.slots, (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(t.creatable, (std::vector<int>{1, 2}));
    EXPECT_TRUE(t.deletable.empty());
}

TEST(ProfileState, RequireCurrent) {
    const auto s = ProfileState::derive(3, {}, std::nullopt, false, false, false, std::nullopt);
    // The current profile is 3, so an expectation of 2 is stale. Passing no expectation skips the
    // comparison.
    EXPECT_EQ(s.requireCurrent(2).error(), PeripheralError::stale);
    EXPECT_TRUE(s.requireCurrent(std::nullopt).has_value());
    EXPECT_TRUE(s.requireCurrent(3).has_value());
}

TEST(IndicatorState, EmptyWhenNoModes) {
    // The first list decides; entries in the second do not make the state count as filled.
    EXPECT_TRUE((IndicatorState{{}, {IndicatorMode::off, IndicatorMode::battery}}.isEmpty()));
    EXPECT_FALSE((IndicatorState{{IndicatorMode::dpi}, {}}.isEmpty()));
}
