#include <gtest/gtest.h>

#include "peripherals/device/PowerOptions.h"
#include "peripherals/device/PowerState.h"

using namespace cobaltine;
using P = PowerSetting;
using Unit = Adjustable::Unit;

namespace {

// Idle and power-off on a 1-second grid, so every value is accepted and only the ordering rule
// decides.
PowerState times(int idle, int off) {
    return PowerState({{P::idle, Adjustable(idle, ClosedRange{0, 7200}, 1, Unit::seconds)},
                       {P::powerOff, Adjustable(off, ClosedRange{0, 7200}, 1, Unit::seconds)},
                       {P::lowBattery, Adjustable(5, ClosedRange{0, 100}, 5, Unit::percent)}});
}

}  // namespace

TEST(PowerOptions, CommonChoicesWithTheCurrentValue) {
    EXPECT_EQ(PowerOptions::options(P::idle, 45),
              (std::vector<int>{30, 45, 60, 120, 300, 600, 900, 1800}));
    EXPECT_EQ(PowerOptions::options(P::powerOff, 600), PowerOptions::common().at(P::powerOff));
    EXPECT_FALSE(PowerOptions::options(P::lowBattery, 5).has_value());
}

TEST(PowerState, AllowsKeepsIdleBelowPowerOff) {
    struct Case {
        PowerState state;
        P setting;
        int value;
        bool allowed;
    };
    PowerState offSwitchedOff = times(300, 600);
    offSwitchedOff.active[P::powerOff] = false;
    PowerState idleSwitchedOff = times(300, 600);
    idleSwitchedOff.active[P::idle] = false;  // its own flag is not consulted
    PowerState idleOnly({{P::idle, Adjustable(300, ClosedRange{0, 7200}, 1, Unit::seconds)}});

    const Case cases[] = {
        {times(300, 600), P::idle, 600, false},
        {times(300, 600), P::idle, 599, true},
        {times(300, 600), P::idle, 0, true},
        {times(300, 600), P::powerOff, 300, false},
        {times(300, 600), P::powerOff, 0, true},
        {times(300, 600), P::idle, 7201, false},  // not an allowed value
        {offSwitchedOff, P::idle, 900, true},
        {idleSwitchedOff, P::idle, 900, false},
        {times(900, 600), P::lowBattery, 10, false},  // inconsistent already on the device
        {times(900, 600), P::idle, 300, true},
        {times(300, 600), P::lowBattery, 10, true},
        {times(300, 600), P::lowBattery, 12, false},  // off the 5 % grid
        {idleOnly, P::idle, 5000, true},
        {idleOnly, P::powerOff, 100, false},  // absent setting
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.state.allows(c.setting, c.value), c.allowed)
            << toText(c.setting) << " " << c.value;
}

TEST(PowerState, OfferedDropsOptionsThatBreakTheOrder) {
    PowerState s({{P::idle, Adjustable(300, std::vector<int>{60, 300, 900}, Unit::seconds)},
                  {P::powerOff, Adjustable(600, std::vector<int>{300, 600, 1200}, Unit::seconds)},
                  {P::lowBattery, Adjustable::unbounded(5, Unit::percent)}});
    const PowerState o = s.offered();
    EXPECT_EQ(o.settings.at(P::idle).values(), (std::vector<int>{60, 300}));
    EXPECT_EQ(o.settings.at(P::powerOff).values(), (std::vector<int>{600, 1200}));
    EXPECT_EQ(o.settings.at(P::lowBattery), s.settings.at(P::lowBattery));

    // Range settings stay as they are.
    EXPECT_EQ(times(300, 600).offered(), times(300, 600));
}

TEST(PowerState, RowsAndChanges) {
    PowerState s({{P::powerOff, Adjustable(600, std::vector<int>{600}, Unit::seconds)}});
    ASSERT_EQ(s.rows().size(), 1u);
    EXPECT_FALSE(s.rows()[0].isOff);
    s.active[P::powerOff] = false;
    EXPECT_TRUE(s.rows()[0].isOff);
    EXPECT_EQ(times(1, 2).rows().size(), 3u);
    EXPECT_EQ(times(1, 2).rows()[2].setting, P::lowBattery);

    using C = PowerChange;
    PowerState t = times(300, 600);
    t.active[P::idle] = true;
    EXPECT_TRUE(t.changes(P::idle, std::nullopt).empty());  // not switchable
    t.switchable.insert(P::idle);
    EXPECT_EQ(t.changes(P::idle, std::nullopt), (std::vector<C>{C::activate(false)}));
    EXPECT_TRUE(t.changes(P::idle, 300).empty());
    EXPECT_EQ(t.changes(P::idle, 120), (std::vector<C>{C::value(120)}));
    t.active[P::idle] = false;
    EXPECT_EQ(t.changes(P::idle, 300), (std::vector<C>{C::activate(true)}));
    EXPECT_EQ(t.changes(P::idle, 120), (std::vector<C>{C::activate(true), C::value(120)}));
    EXPECT_TRUE(t.changes(P::idle, std::nullopt).empty());                    // already off
    EXPECT_EQ(t.changes(P::powerOff, 900), (std::vector<C>{C::value(900)}));  // no active entry
}

TEST(PowerState, Emptiness) {
    EXPECT_TRUE(PowerState().isEmpty());
    PowerState s;
    s.switches[PowerSwitch::saving] = true;
    EXPECT_FALSE(s.isEmpty());
}
