/*
 * Tests which power values may be chosen, how idle and power-off times limit each other, and which
 * writes a choice turns into. An idle time has to stay strictly below the power-off time, unless
 * either is 0 or power-off is switched off. The same rule decides single values in allows() and
 * filters lists in offered(), while changes() works out the writes for a new value or for
 * switching off.
 */
#include <gtest/gtest.h>

#include "peripherals/device/PowerOptions.h"
#include "peripherals/device/PowerState.h"

using namespace cobaltine;
using PowerKey = PowerSetting;
using Unit = Adjustable::Unit;

namespace {

// Idle and power-off on a 1-second grid, so every value is accepted and only the ordering rule
// decides.
PowerState times(int idle, int off) {
    // Idle and power-off take 0 to 7200. The low-battery entry takes multiples of 5 up to 100 and
    // serves the cases where a setting outside the order is changed.
    return PowerState(
        {{PowerKey::idle, Adjustable(idle, ClosedRange{0, 7200}, 1, Unit::seconds)},
         {PowerKey::powerOff, Adjustable(off, ClosedRange{0, 7200}, 1, Unit::seconds)},
         {PowerKey::lowBattery, Adjustable(5, ClosedRange{0, 100}, 5, Unit::percent)}});
}

}  // namespace

TEST(PowerOptions, CommonChoicesWithTheCurrentValue) {
    // 45 is not a common choice, so it is inserted between 30 and 60. 600 already is one, so the
    // common list comes back unchanged.
    EXPECT_EQ(PowerOptions::options(PowerKey::idle, 45),
              (std::vector<int>{30, 45, 60, 120, 300, 600, 900, 1800}));
    EXPECT_EQ(PowerOptions::options(PowerKey::powerOff, 600),
              PowerOptions::common().at(PowerKey::powerOff));
    EXPECT_FALSE(PowerOptions::options(PowerKey::lowBattery, 5).has_value());
}

TEST(PowerState, AllowsKeepsIdleBelowPowerOff) {
    struct Case {
        PowerState state;
        PowerKey setting;
        int value;
        bool allowed;
    };
    // The flag is set after building, as times() leaves the active map without entries.
    PowerState offSwitchedOff = times(300, 600);
    offSwitchedOff.active[PowerKey::powerOff] = false;
    PowerState idleSwitchedOff = times(300, 600);
    idleSwitchedOff.active[PowerKey::idle] = false;  // its own flag is not consulted
    PowerState idleOnly(
        {{PowerKey::idle, Adjustable(300, ClosedRange{0, 7200}, 1, Unit::seconds)}});

    // The order is judged on the state as it would be after the change. Equal times fail, so 600
    // is refused against 600 and 599 passes. A device already at 900 and 600 refuses even a
    // low-battery change, since the order would stay broken, but takes idle 300, which mends it.
    const Case cases[] = {
        {times(300, 600), PowerKey::idle, 600, false},
        {times(300, 600), PowerKey::idle, 599, true},
        {times(300, 600), PowerKey::idle, 0, true},
        {times(300, 600), PowerKey::powerOff, 300, false},
        {times(300, 600), PowerKey::powerOff, 0, true},
        {times(300, 600), PowerKey::idle, 7201, false},  // not an allowed value
        {offSwitchedOff, PowerKey::idle, 900, true},
        {idleSwitchedOff, PowerKey::idle, 900, false},
        {times(900, 600), PowerKey::lowBattery, 10, false},  // inconsistent already on the device
        {times(900, 600), PowerKey::idle, 300, true},
        {times(300, 600), PowerKey::lowBattery, 10, true},
        {times(300, 600), PowerKey::lowBattery, 12, false},  // off the 5 % grid
        {idleOnly, PowerKey::idle, 5000, true},
        {idleOnly, PowerKey::powerOff, 100, false},  // absent setting
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.state.allows(c.setting, c.value), c.allowed)
            << toText(c.setting) << " " << c.value;
}

TEST(PowerState, OfferedDropsOptionsThatBreakTheOrder) {
    PowerState s(
        {{PowerKey::idle, Adjustable(300, std::vector<int>{60, 300, 900}, Unit::seconds)},
         {PowerKey::powerOff, Adjustable(600, std::vector<int>{300, 600, 1200}, Unit::seconds)},
         {PowerKey::lowBattery, Adjustable::unbounded(5, Unit::percent)}});
    const PowerState o = s.offered();
    // Each list is filtered against the other setting's current value: idle loses 900, which is
    // above 600, and power-off loses 300, which equals the current idle time.
    EXPECT_EQ(o.settings.at(PowerKey::idle).values(), (std::vector<int>{60, 300}));
    EXPECT_EQ(o.settings.at(PowerKey::powerOff).values(), (std::vector<int>{600, 1200}));
    EXPECT_EQ(o.settings.at(PowerKey::lowBattery), s.settings.at(PowerKey::lowBattery));

    // Range settings stay as they are.
    EXPECT_EQ(times(300, 600).offered(), times(300, 600));
}

TEST(PowerState, RowsAndChanges) {
    PowerState s({{PowerKey::powerOff, Adjustable(600, std::vector<int>{600}, Unit::seconds)}});
    ASSERT_EQ(s.rows().size(), 1u);
    // A setting without an active entry counts as on.
    EXPECT_FALSE(s.rows()[0].isOff);
    s.active[PowerKey::powerOff] = false;
    EXPECT_TRUE(s.rows()[0].isOff);
    EXPECT_EQ(times(1, 2).rows().size(), 3u);
    EXPECT_EQ(times(1, 2).rows()[2].setting, PowerKey::lowBattery);

    using C = PowerChange;
    PowerState t = times(300, 600);
    t.active[PowerKey::idle] = true;
    EXPECT_TRUE(t.changes(PowerKey::idle, std::nullopt).empty());  // not switchable
    t.switchable.insert(PowerKey::idle);
    // No value asks for switching off, which gives a write only for a switchable setting that is
    // on.
    EXPECT_EQ(t.changes(PowerKey::idle, std::nullopt), (std::vector<C>{C::activate(false)}));
    EXPECT_TRUE(t.changes(PowerKey::idle, 300).empty());
    EXPECT_EQ(t.changes(PowerKey::idle, 120), (std::vector<C>{C::value(120)}));
    t.active[PowerKey::idle] = false;
    // The value is already 300, so activation alone is needed. With a new value, activation comes
    // first and the value second.
    EXPECT_EQ(t.changes(PowerKey::idle, 300), (std::vector<C>{C::activate(true)}));
    EXPECT_EQ(t.changes(PowerKey::idle, 120), (std::vector<C>{C::activate(true), C::value(120)}));
    EXPECT_TRUE(t.changes(PowerKey::idle, std::nullopt).empty());  // already off
    EXPECT_EQ(t.changes(PowerKey::powerOff, 900),
              (std::vector<C>{C::value(900)}));  // no active entry
}

TEST(PowerState, Emptiness) {
    EXPECT_TRUE(PowerState().isEmpty());
    PowerState s;
    // A single switch is enough to make a state count as filled, even without settings.
    s.switches[PowerSwitch::saving] = true;
    EXPECT_FALSE(s.isEmpty());
}
