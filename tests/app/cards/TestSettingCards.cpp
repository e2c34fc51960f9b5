// The rows of the wheel, sensor, switch and power cards, and the adjustable row's forms.
#include <gtest/gtest.h>

#include "app/cards/AdjustableRowModel.h"
#include "app/cards/RateRowModels.h"
#include "app/cards/ResponsePage.h"
#include "app/cards/SelectedLocks.h"
#include "app/cards/SettingCardModels.h"

namespace cobaltine {
namespace {

using Unit = Adjustable::Unit;
using RowForm = AdjustableRowModel::Form;

TEST(AdjustableRow, Forms) {
    // The form follows from what can be chosen: a single option or an unbounded value is only
    // shown, several options give a choice, and a range with a step gives a stepper. Of the two
    // toggles, the second argument alone decides whether the row is enabled.
    const struct {
        Adjustable choice;
        RowForm form;
        bool isEnabled;
    } cases[] = {
        {Adjustable::toggle(true, true), RowForm::toggle, true},
        {Adjustable::toggle(true, false), RowForm::toggle, false},
        {Adjustable(2, {2}, Unit::level), RowForm::metric, false},
        {Adjustable::unbounded(7, Unit::milliseconds), RowForm::metric, false},
        {Adjustable(2, {1, 2}, Unit::level), RowForm::choice, false},
        {Adjustable(2, ClosedRange{0, 10}, 2, Unit::level), RowForm::stepper, false},
    };
    for (const auto& c : cases) {
        const auto row = AdjustableRowModel::make(c.choice);
        EXPECT_EQ(row.form, c.form) << c.choice.value;
        EXPECT_EQ(row.isEnabled, c.isEnabled) << c.choice.value;
    }
    // The options stay in the order given, 3 before 2, and the naming function is applied to the
    // current value as well as to each option.
    const auto named = AdjustableRowModel::make(Adjustable(2, {3, 2}, Unit::level),
                                                [](int v) { return CardText::key("n", v); });
    EXPECT_EQ(named.options, (std::vector<std::pair<int, CardText>>{{3, CardText::key("n", 3)},
                                                                    {2, CardText::key("n", 2)}}));
    EXPECT_EQ(named.valueText, CardText::key("n", 2));
}

TEST(SettingCards, RowsInDeclarationOrderWithTheirLocks) {
    // One map serves both cards: each row looks up the lock stored under its own setting, and a
    // setting without an entry has none.
    const SettingLocks locks{{Stored::wheel(WheelSetting::smartReel), Lock::checking},
                             {Stored::sensor(SensorSetting::surface), Lock::unproven}};
    // smartReel is given first but its row comes second, so the order of the input does not decide
    // the order of the rows.
    const auto wheel = WheelCardModel::make(
        WheelState({{WheelSetting::smartReel, false}, {WheelSetting::freeSpin, true}}), locks);
    EXPECT_EQ(wheel.title, "wheel.title");
    // The rows are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(wheel.rows.size(), 2U);
    EXPECT_EQ(wheel.rows[0].label, "wheel.freeSpin");
    EXPECT_EQ(wheel.rows[0].lock, std::nullopt);
    EXPECT_EQ(wheel.rows[1].label, "wheel.smartReel");
    EXPECT_EQ(wheel.rows[1].lock, Lock::checking);

    const auto sensor = SensorCardModel::make(
        SensorState({{SensorSetting::surface, Adjustable(1, {0, 1}, Unit::level)},
                     {SensorSetting::angleSnapping, Adjustable::toggle(false, true)}}),
        locks);
    EXPECT_EQ(sensor.title, "nav.sensor");
    EXPECT_EQ(sensor.rows[0].label, "sensor.angleSnapping");
    EXPECT_EQ(sensor.rows[1].label, "sensor.surface");
    EXPECT_EQ(sensor.rows[1].lock, Lock::unproven);
    // A lock alone makes no row: smartReel is still in the map, but the state has no settings.
    EXPECT_TRUE(WheelCardModel::make(WheelState(), locks).rows.empty());
}

TEST(SettingCards, NoSelectedDeviceLocksNothing) {
    EXPECT_TRUE(settingLocks(nullptr, std::nullopt, "1.0").empty());
}

TEST(SwitchCard, Titles) {
    const Adjustable debounce(4, {2, 4, 8}, Unit::milliseconds);
    const RateState rate{*PollingRate::make({125, 1000}, 1000), true};
    const SwitchState winLock({{SwitchSetting::winLock, Adjustable::toggle(true, true)}});
    const SwitchState debounceOnly({{SwitchSetting::debounce, debounce}});
    const SwitchState both({{SwitchSetting::debounce, debounce},
                            {SwitchSetting::winLock, Adjustable::toggle(true, true)}});
    // The title depends on what shares the card. Debounce alone leaves it without one, debounce
    // with polling is titled as the response, and debounce with winLock as the switches. With
    // isTitled false there is no title, whatever the rows are.
    const struct {
        const char* name;
        std::optional<SwitchState> switches;
        std::optional<RateState> rate;
        bool isTitled;
        std::optional<std::string> title;
    } cases[] = {
        {"only winLock", winLock, std::nullopt, true, "nav.response"},
        {"only debounce, alone", debounceOnly, std::nullopt, true, std::nullopt},
        {"debounce with polling", debounceOnly, rate, true, "nav.response"},
        {"switches", both, std::nullopt, true, "nav.switches"},
        {"untitled", both, rate, false, std::nullopt},
        {"polling alone", std::nullopt, rate, true, "nav.response"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwitchCardModel::make(c.switches, c.rate, c.isTitled, {}).title, c.title)
            << c.name;
}

TEST(SwitchCard, TheResponsePage) {
    DeviceState state;
    // With neither switches nor a rate in the state there is no page at all, rather than an empty
    // card.
    EXPECT_EQ(responsePage(state, {}).has_value(), false);
    // The false makes the rate read-only, which must reach the polling row as a disabled control.
    // The lock is passed separately and does not replace that flag.
    state.rate = RateState{*PollingRate::make({125, 1000}, 1000), false};
    const auto card = responsePage(state, {{Stored::rate, Lock::unbounded}});
    ASSERT_TRUE(card);
    // The same content, polling alone, has a title in the test above when isTitled is true; the
    // page shows it without one.
    EXPECT_EQ(card->title, std::nullopt);
    EXPECT_FALSE(card->polling->isEnabled);
    EXPECT_EQ(card->polling->lock, Lock::unbounded);
}

TEST(PowerCard, TheDropDownAndItsWrites) {
    PowerState power;
    // The three settings differ in form and in whether they can be switched off: idle has options
    // and is switchable, powerOff has a range and is switchable, lowBattery has options but is
    // not. Idle and lowBattery are inactive, while powerOff has no entry in the active map.
    power.settings = {
        {PowerSetting::idle, Adjustable(60, {60, 300, 600}, Unit::seconds)},
        {PowerSetting::powerOff, Adjustable(900, ClosedRange{60, 3600}, 60, Unit::seconds)},
        {PowerSetting::lowBattery, Adjustable(10, {5, 10}, Unit::percent)},
    };
    power.switchable = {PowerSetting::idle, PowerSetting::powerOff};
    power.active = {{PowerSetting::idle, false}, {PowerSetting::lowBattery, false}};
    power.switches = {{PowerSwitch::saving, true}};
    // The lock is stored under idle's activity, not under its value, so the row has to fall back
    // to it.
    const SettingLocks locks{{Stored::powerActive(PowerSetting::idle), Lock::checking}};
    const auto card = PowerCardModel::make(power, locks);

    EXPECT_EQ(card.title, "nav.power");
    ASSERT_EQ(card.switches.size(), 1U);
    EXPECT_FALSE(card.switches[0].isEnabled);  // not among the editable switches
    ASSERT_EQ(card.settings.size(), 3U);

    // std::get throws if the row has another form, which fails the test before its fields are
    // read.
    const auto& idle = std::get<PowerCardModel::Dropdown>(card.settings[0]);
    // The empty choice stands first and moves the values down by one: index 1 is 60 seconds and
    // index 2 is 300, shown as 5 minutes.
    EXPECT_EQ(idle.options.front(),
              (std::pair{PowerChoice{}, CardText::key("lighting.idle.never")}));
    EXPECT_EQ(idle.options[2], (std::pair{PowerChoice{300}, CardText::key("unit.minutes", 5)}));
    // The stored value is 60, but the setting is inactive, so "never" is selected and not one
    // minute.
    EXPECT_EQ(idle.selection, PowerChoice{});
    EXPECT_TRUE(idle.isEnabled);
    EXPECT_EQ(idle.lock, Lock::checking);  // no power lock: the activity lock

    // A range gets an ordinary row even though it can be switched off.
    EXPECT_TRUE(std::holds_alternative<ValueRowModel<PowerSetting>>(card.settings[1]));

    // Off and not switchable: "never", disabled.
    const auto& low = std::get<PowerCardModel::Dropdown>(card.settings[2]);
    EXPECT_EQ(low.selection, PowerChoice{});
    EXPECT_FALSE(low.isEnabled);

    // What the store writes for a choice: the value already set on an inactive, switchable
    // setting only switches it on.
    EXPECT_EQ(power.changes(PowerSetting::idle, 60),
              (std::vector<PowerChange>{PowerChange::activate(true)}));
    // Idle is already inactive, so choosing "never" leaves nothing to write.
    EXPECT_EQ(power.changes(PowerSetting::idle, std::nullopt), std::vector<PowerChange>{});
}

TEST(RateRows, PollingAndLiftOffOptions) {
    // The rates are out of order on purpose: the options must come out ascending, which also makes
    // 125 the first one below.
    const auto polling = *PollingRate::make({1000, 125, 500, 250}, 500);
    std::vector<int> order;
    for (const auto& [rate, text] : pollingOptions(polling, RateLabels::digits))
        order.push_back(rate);
    EXPECT_EQ(order, (std::vector<int>{125, 250, 500, 1000}));
    EXPECT_EQ(pollingOptions(polling, RateLabels::hertz)[0].second,
              CardText::key("unit.hertz", 125));
    EXPECT_EQ(pollingOptions(polling, RateLabels::digits)[0].second, CardText::digits(125));
    // Only the current rate changes; the options and the listed rates are carried over from the
    // rate it was made from.
    const auto chosen = choosingRate(polling, 1000);
    EXPECT_EQ(chosen.hertz, 1000);
    EXPECT_EQ(chosen.options(), polling.options());
    EXPECT_EQ(chosen.listed(), polling.listed());

    const LiftOffState liftOff{
        0, {LiftOffState::Height::low, LiftOffState::Height::medium, LiftOffState::Height::high}};
    // Each option pairs a position in the list of heights with its text, so the number is an index
    // and follows the order of that list.
    const auto options = liftOffOptions(liftOff);
    EXPECT_EQ(options[0], (std::pair{0, CardText::key("liftOff.low")}));
    EXPECT_EQ(options[2], (std::pair{2, CardText::key("liftOff.high")}));
}

}  // namespace
}  // namespace cobaltine
