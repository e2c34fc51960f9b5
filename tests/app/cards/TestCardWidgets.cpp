// The card widgets under the offscreen platform: real mouse and key events, the writes they make,
// and what a redraw keeps.
#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include "app/cards/AdjustableRow.h"
#include "app/cards/ColorWell.h"
#include "app/cards/DPISlider.h"
#include "app/cards/PointerView.h"
#include "app/cards/PowerCard.h"
#include "app/cards/ResponseView.h"
#include "app/cards/SensorCard.h"
#include "app/cards/StageField.h"
#include "app/cards/StageRow.h"
#include "app/cards/StagesEditor.h"
#include "app/cards/Swatches.h"
#include "app/cards/SymbolButton.h"
#include "app/cards/WheelCard.h"
#include "app/kit/SegmentButton.h"
#include "app/kit/Stepper.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"
#include "tests/app/cards/WideRange.h"
#include "tests/app/kit/MouseClick.h"

namespace cobaltine {
namespace {

using Stage = DPIStages::Stage;

// The common starting point: 800 DPI, with stage 1 of two active. Each call returns a fresh state,
// so a test can change its copy and pass it to update() as the device's next report. Several
// expected numbers below, such as 850 and 8000, follow from these values.
DeviceState mouseState() {
    PointerSettings pointer(800, DPIStages(1, {Stage(1, 800), Stage(2, 1600)}), wideDPIRange);
    pointer.editable = {PointerSetting::dpi, PointerSetting::stageValues,
                        PointerSetting::activeStage, PointerSetting::stageColors};
    pointer.stageCount = ClosedRange{1, 5};
    pointer.stageSlots = std::vector<std::uint8_t>{1, 2, 3, 4, 5};
    DeviceState state;
    state.pointer = pointer;
    return state;
}

// Googletest builds a new fixture for each test, so actions starts out empty. The environment only
// records what a widget asks for and never changes a state, so a view keeps showing the old device
// value until the test calls update() itself.
class CardWidgets : public ::testing::Test {
  protected:
    std::vector<StoreAction> actions;
    // The text function returns the key it was given, so the tests don't depend on a translation.
    // The last function captures this, so a widget must not use the environment after the fixture
    // is gone; the tests keep their widgets as locals.
    CardEnvironment environment{
        keyTranslator(),
        [](std::string_view k) { return QString::fromUtf8(k.data(), static_cast<int>(k.size())); },
        {},
        [this](const StoreAction& action) { actions.push_back(action); }};

    // The lists of the stage writes, in order.
    std::vector<DPIStages> stageWrites() const {
        std::vector<DPIStages> lists;
        // Actions of other kinds are skipped, so a test that must rule them out has to check
        // actions as well.
        for (const auto& action : actions)
            if (const auto* set = std::get_if<StoreAction::SetStages>(&action.call))
                lists.push_back(set->stages);
        return lists;
    }
};

// buttons is the set still held after the event: the left button for a press or a move, none for a
// release. The event is delivered before the call returns, so its effects can be checked on the
// next line.
void send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A line edit inserts the text of the event, not its key code, so typing needs text. Keys that act
// by their code, such as Return or an arrow, can leave it empty.
void pressKey(QWidget* widget, int code, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A drag has to start on the handle, because a press on the groove beside it would not pick the
// handle up. The style knows where the handle is but needs a filled option, and QSlider's own
// initStyleOption is protected, so the fields are copied here by hand. The point is in the
// slider's coordinates, as send() expects.
QPoint handleCentre(QSlider* slider) {
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_SliderHandle | QStyle::SC_SliderGroove;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

TEST_F(CardWidgets, ADragOnTheDPISliderWritesOnceOnRelease) {
    PointerView view(mouseState(), {}, environment);
    // The view needs its real size and a finished layout before the handle's position is read;
    // otherwise the drag would start from stale geometry.
    view.resize(360, 600);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.sliderCount(), 1U);
    QSlider* slider = view.slider(0)->slider();
    const QPoint from = handleCentre(slider);
    send(slider, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(slider, QEvent::MouseMove, from + QPoint(40, 0), Qt::LeftButton);
    send(slider, QEvent::MouseMove, from + QPoint(80, 0), Qt::LeftButton);
    EXPECT_TRUE(actions.empty());  // nothing while dragging
    // Read before the release, since the label falls back to 800 afterwards. It lets the test
    // check that the value written is the one the user saw.
    const QString shownWhileHeld = view.slider(0)->shownValue();
    send(slider, QEvent::MouseButtonRelease, from + QPoint(80, 0), Qt::NoButton);

    const int written = shownWhileHeld.toInt();
    EXPECT_EQ(actions, std::vector<StoreAction>{(StoreAction::SetDPI{written, std::nullopt})});
    EXPECT_GT(written, 800);
    EXPECT_EQ(written % 50, 0);  // on the device's grid
    // The store ignored it: the handle is back at the device's value.
    EXPECT_EQ(slider->value(), 8000);
    EXPECT_EQ(view.slider(0)->shownValue(), "800");
}

TEST_F(CardWidgets, AnArrowKeyOnTheDPISliderIsOneWrite) {
    PointerView view(mouseState(), {}, environment);
    // A key press has no release to wait for, so it writes at once: one grid step of 50 above 800
    // gives 850. The key release adds no second write.
    pressKey(view.slider(0)->slider(), Qt::Key_Right);
    EXPECT_EQ(actions, std::vector<StoreAction>{(StoreAction::SetDPI{850, std::nullopt})});
}

TEST_F(CardWidgets, ARedrawWhileTheHandleIsHeldDoesNotMoveIt) {
    PointerView view(mouseState(), {}, environment);
    view.resize(360, 600);
    view.show();
    QApplication::processEvents();
    DPISlider* dpi = view.slider(0);
    QSlider* slider = dpi->slider();
    const QPoint from = handleCentre(slider);
    send(slider, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(slider, QEvent::MouseMove, from + QPoint(60, 0), Qt::LeftButton);
    const int held = slider->value();
    auto changed = mouseState();
    // The device reports a new value in the middle of the drag. The handle must stay under the
    // pointer, but the report must not be lost.
    changed.pointer->dpi = 3200;
    view.update(changed, {});
    EXPECT_EQ(view.slider(0), dpi);  // the same widget, kept
    EXPECT_EQ(slider->value(), held);
    send(slider, QEvent::MouseButtonRelease, from + QPoint(60, 0), Qt::NoButton);
    EXPECT_EQ(actions.size(), 1U);
    // With the drag over, the slider takes the value of the last update, 3200 DPI, and not the 800
    // it had when the drag began.
    EXPECT_EQ(slider->value(), 32000);
}

TEST_F(CardWidgets, AFieldKeepsItsTypedTextUntilItsValueChanges) {
    PointerView view(mouseState(), {}, environment);
    StagesEditor* editor = view.stagesEditor();
    ASSERT_NE(editor, nullptr);
    StageField* field = editor->row(2)->xField();
    field->field()->setFocus();
    // With the old 1600 selected, the first 9 replaces it instead of being added to it.
    field->field()->selectAll();
    for (const char* digit : {"9", "9"})
        pressKey(field->field(), Qt::Key_9, QString::fromLatin1(digit));
    EXPECT_EQ(field->field()->text(), "99");

    view.update(mouseState(), {});  // a redraw that leaves the stage's DPI as it was
    EXPECT_EQ(editor->row(2)->xField(), field);
    EXPECT_EQ(field->field()->text(), "99");

    pressKey(field->field(), Qt::Key_Return);
    // 99 lies below the range, so the commit writes 100. Stage 1 goes along unchanged, because a
    // write carries the whole list.
    EXPECT_EQ(stageWrites(),  // snapped up to the range's minimum
              std::vector<DPIStages>{DPIStages(1, {Stage(1, 800), Stage(2, 100)})});

    // The store applied nothing, so the stage is still at 1600 and the field still reads 99; the
    // letter lands behind it.
    pressKey(field->field(), Qt::Key_A, "a");
    pressKey(field->field(), Qt::Key_Return);  // "99a" is not a number: nothing, and the text stays
    EXPECT_EQ(actions.size(), 1U);
    EXPECT_EQ(field->field()->text(), "99a");

    auto changed = mouseState();
    // Index 1 is the stage with id 2, the one being edited. Only a change of its own value
    // replaces the typed text.
    changed.pointer->stages->stages[1].dpi = 2400;
    view.update(changed, {});
    EXPECT_EQ(field->field()->text(), "2400");
}

TEST_F(CardWidgets, TheStageSteppersLandOnTheGrid) {
    // The grid changes its step at 5000: steps of 50 up to there and of 100 from there to 26000.
    // At the border each direction must use the step of its own side.
    const DPIRange two = *DPIRange::make(100, {{5000, 50}, {26000, 100}});
    std::vector<int> commits;
    StageField field(
        5000, two, [&](int v) { commits.push_back(v); }, environment);
    mouseClick(field.stepper()->upButton());
    mouseClick(field.stepper()->downButton());
    // The field is not updated between the clicks, so both start at 5000: up gives 5100 and down
    // gives 4950. If the first commit had moved the field, the second click would give 5000.
    EXPECT_EQ(commits, (std::vector<int>{5100, 4950}));
    // At the top of the range there is no higher value, so only the down button stays enabled.
    field.update(26000, two);
    EXPECT_FALSE(field.stepper()->upButton()->isEnabled());
    EXPECT_TRUE(field.stepper()->downButton()->isEnabled());
}

TEST_F(CardWidgets, StageRowsAreKeptByIdAndRemovedRowsGo) {
    auto state = mouseState();
    state.pointer->stages = DPIStages(1, {Stage(1, 800), Stage(2, 1600), Stage(3, 3200)});
    PointerView view(state, {}, environment);
    StagesEditor* editor = view.stagesEditor();
    // row() looks a row up by the stage's id, not by its place, so the pointer can be compared
    // after stage 2 is gone and stage 3 has moved up.
    StageRow* third = editor->row(3);
    EXPECT_FALSE(editor->row(1)->removeButton()->isEnabled());  // the active stage
    mouseClick(editor->row(2)->removeButton());
    ASSERT_EQ(stageWrites().size(), 1U);
    // The remaining stages keep their ids: the last one is still 3 and is not renumbered to 2.
    EXPECT_EQ(stageWrites()[0], DPIStages(1, {Stage(1, 800), Stage(3, 3200)}));

    // Plays the part of the store by handing the written list back as the device's new state.
    // Until then the view has only asked for the removal.
    view.update(
        [&] {
            auto next = state;
            next.pointer->stages = stageWrites()[0];
            return next;
        }(),
        {});
    EXPECT_EQ(editor->row(2), nullptr);
    EXPECT_EQ(editor->row(3), third);
    QApplication::processEvents();  // the removed row is deleted later, outside its own click
}

TEST_F(CardWidgets, TheSeparateToggleShowsTheYAxisAndJoinsOnlyWhenApart) {
    PointerView view(mouseState(), {}, environment);
    mouseClick(view.separateToggle());
    // Splitting the axes only changes what the view shows. Both still have the same DPI, so there
    // is nothing to write.
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(view.sliderCount(), 2U);
    // The view is never shown, so isVisible() would be false for any child. isVisibleTo() asks
    // whether the field would appear if the editor did.
    EXPECT_TRUE(view.stagesEditor()->row(1)->yField()->isVisibleTo(view.stagesEditor()));
    mouseClick(view.separateToggle());
    EXPECT_TRUE(actions.empty());  // nothing was apart
    EXPECT_EQ(view.sliderCount(), 1U);
}

TEST_F(CardWidgets, TheColourWellPicksOnceAndClosesAndADismissalCallsNothing) {
    std::vector<RGB> picks;
    ColorWell well(
        RGB{255, 128, 0}, [&](RGB c) { picks.push_back(c); }, environment);
    well.show();
    mouseClick(&well);
    // The lines below reach into the open pop-up, so the test stops here if it did not open.
    ASSERT_TRUE(well.isOpen());
    EXPECT_TRUE(well.swatches()->swatch(1)->isMarked());
    mouseClick(well.swatches()->swatch(1));  // the marked swatch still calls
    EXPECT_EQ(picks, (std::vector<RGB>{RGB{255, 128, 0}}));
    EXPECT_FALSE(well.isOpen());

    mouseClick(&well);
    // Closing the pop-up without a click on a swatch must leave the count at the one earlier pick.
    well.popup()->close();  // dismissed
    EXPECT_EQ(picks.size(), 1U);
}

TEST_F(CardWidgets, TheAdjustableStepperStepsAmongTheAllowedValues) {
    std::vector<int> applied;
    AdjustableRow row(
        "row", Adjustable(9, ClosedRange{0, 10}, 3, Adjustable::Unit::level), std::nullopt,
        [&](int v) { applied.push_back(v); }, environment);
    ASSERT_NE(row.stepper(), nullptr);
    // With steps of 3 from 0 the values are 0, 3, 6 and 9. The next would be 12, beyond 10, so the
    // up button is off even though 9 is not the range's end.
    EXPECT_FALSE(row.stepper()->upButton()->isEnabled());
    mouseClick(row.stepper()->downButton());
    EXPECT_EQ(applied, std::vector<int>{6});
    // The callback only records the 6, so the label keeps the 9 until update() brings a new value.
    EXPECT_EQ(row.valueLabel()->text(), "9");

    Stepper* stepper = row.stepper();
    row.update(Adjustable(0, ClosedRange{0, 10}, 3, Adjustable::Unit::level), Lock::checking);
    EXPECT_EQ(row.stepper(), stepper);  // same form: updated in place
    // isEnabledTo() leaves out the stepper and what is above it, so it shows the button's own
    // state despite the lock: down is off at 0 and up is on. Plain isEnabled() below includes the
    // lock.
    EXPECT_FALSE(stepper->downButton()->isEnabledTo(stepper));
    EXPECT_TRUE(stepper->upButton()->isEnabledTo(stepper));
    EXPECT_EQ(row.lockable()->lock(), Lock::checking);
    EXPECT_FALSE(stepper->upButton()->isEnabled());  // the lock disables the whole row
}

TEST_F(CardWidgets, AChoiceTooWideForItsRowBecomesAPopUp) {
    std::vector<int> options;
    for (int v = 0; v < 12; ++v)
        options.push_back(v * 100);
    std::vector<int> applied;
    AdjustableRow row(
        "row", Adjustable(300, options, Adjustable::Unit::milliseconds), std::nullopt,
        [&](int v) { applied.push_back(v); }, environment);
    // The segmented control sits two levels below the widget that picks the arrangement. If that
    // nesting changes, the cast gives null and the next line stops the test.
    auto* fits = dynamic_cast<FirstThatFits*>(row.segmented()->parentWidget()->parentWidget());
    ASSERT_NE(fits, nullptr);
    // Inside this test the name is the width in pixels that the segmented control asks for; it
    // hides the DPI range that mouseState() uses.
    const int wideDPIRange = row.segmented()->sizeHint().width();
    EXPECT_EQ(fits->arrangementFor(wideDPIRange + 200), 0);
    EXPECT_EQ(fits->arrangementFor(wideDPIRange / 2), 2);  // the pop-up under the label
    // The row's minimum must not come from its widest arrangement, or it could never get narrow
    // enough to switch to the pop-up.
    EXPECT_LT(row.minimumSizeHint().width(), wideDPIRange);
    // Emits the signal that a user's pick would cause. Option 4 is 400 and segment 5 is 500, and
    // both forms report to the same callback, whichever is in view.
    row.dropdown()->activated(4);
    mouseClick(row.segmented()->segment(5));
    EXPECT_EQ(applied, (std::vector<int>{400, 500}));
    row.update(Adjustable(500, options, Adjustable::Unit::milliseconds), std::nullopt);
    EXPECT_EQ(row.dropdown()->currentIndex(), 5);
}

TEST_F(CardWidgets, PowerDropDownChoicesWriteTheSettingOnOrOff) {
    PowerState power;
    power.settings = {{PowerSetting::idle, Adjustable(60, {60, 300}, Adjustable::Unit::seconds)}};
    power.switchable = {PowerSetting::idle};
    power.active = {{PowerSetting::idle, true}};
    PowerCard card(power, {}, environment);
    Dropdown<PowerChoice>* dropdown = card.dropdown(0);
    ASSERT_NE(dropdown, nullptr);
    EXPECT_EQ(dropdown->currentText(), "unit.minutes(1)");
    // Since the setting can be switched off, the list has an extra first entry for that, and the
    // values move down by one: 0 is off, 1 is 60 seconds and 2 is 300. Off is written as an absent
    // value.
    dropdown->activated(0);
    dropdown->activated(2);
    EXPECT_EQ(actions,
              (std::vector<StoreAction>{StoreAction::SetPowerTo{PowerSetting::idle, std::nullopt},
                                        StoreAction::SetPowerTo{PowerSetting::idle, 300}}));

    // The stored 60 seconds remain in the settings, but an inactive setting shows the off entry
    // instead of them.
    power.active[PowerSetting::idle] = false;
    card.update(power, {});
    EXPECT_EQ(card.dropdown(0), dropdown);
    EXPECT_EQ(dropdown->currentText(), "lighting.idle.never");
}

}  // namespace
}  // namespace cobaltine

namespace cobaltine {
namespace {

// Every card built with the interface language's texts: a key missing from the English table
// fails the test.
TEST(CardTexts, EveryCardShowsTextsOfTheTable) {
    std::vector<StoreAction> actions;
    const CardEnvironment environment{
        {},
        [](std::string_view pressKey) { return tr(pressKey); },
        {},
        [&](const StoreAction& action) { actions.push_back(action); }};
    // The state is filled broadly, because a setting that is left out may get no row, and its
    // texts would then go unchecked.
    DeviceState state = mouseState();
    state.pointer->hold = HoldStage(400, false, RGB{255, 0, 0});
    state.pointer->liftOff =
        LiftOffState{0,
                     {LiftOffState::Height::veryLow, LiftOffState::Height::low,
                      LiftOffState::Height::medium, LiftOffState::Height::high}};
    state.pointer->stages->stages[0].color = RGB{0, 0, 255};
    state.wheel = WheelState({{WheelSetting::freeSpin, true},
                              {WheelSetting::acceleration, false},
                              {WheelSetting::smartReel, false}});
    using Unit = Adjustable::Unit;
    state.sensor = SensorState(
        {{SensorSetting::angleSnapping, Adjustable::toggle(true, true)},
         {SensorSetting::angle, Adjustable(0, ClosedRange{-5, 5}, 1, Unit::degrees)},
         {SensorSetting::surface, Adjustable(0, {0, 1}, Unit::level, 0)},
         {SensorSetting::motionSync, Adjustable(50, {0, 50}, Unit::percent)},
         {SensorSetting::rippleControl, Adjustable(1, ClosedRange{0, 4}, 1, Unit::portion)}});
    state.rate = RateState{*PollingRate::make({125, 1000}, 1000), true};
    state.switches =
        SwitchState({{SwitchSetting::debounce, Adjustable(4, {2, 4}, Unit::milliseconds)},
                     {SwitchSetting::debouncePress, Adjustable(4, {2, 4}, Unit::milliseconds)},
                     {SwitchSetting::debounceRelease, Adjustable(4, {2, 4}, Unit::milliseconds)},
                     {SwitchSetting::winLock, Adjustable::toggle(true, true)}});
    PowerState power;
    // 30, 90 and 3600 seconds are half a minute, a minute and a half, and an hour, so the idle
    // list also has durations that are not whole minutes.
    power.settings = {
        {PowerSetting::idle, Adjustable(90, {30, 90, 3600}, Unit::seconds)},
        {PowerSetting::powerOff, Adjustable(600, ClosedRange{60, 3600}, 60, Unit::seconds)},
        {PowerSetting::lowBattery, Adjustable(10, {5, 10}, Unit::percent)}};
    power.switchable = {PowerSetting::idle};
    power.switches = {{PowerSwitch::saving, true}, {PowerSwitch::motionSaving, false}};
    // motionSaving has a value but is not editable, so its row is there while a click on it must
    // write nothing.
    power.editableSwitches = {PowerSwitch::saving};
    const SettingLocks locks{{Stored::sensor(SensorSetting::angle), Lock::checking},
                             {Stored::rate, Lock::rejected}};

    PointerView pointer(state, locks, environment);
    // Splitting the axes adds the Y slider and its texts, and the first slider is then named for X
    // alone.
    mouseClick(pointer.separateToggle());
    ResponseView response(state, locks, environment);
    PowerCard powerCard(power, locks, environment);

    EXPECT_EQ(pointer.slider(0)->slider()->accessibleName(), "DPI X");
    pointer.wheelCard()->row(1)->box()->click();
    powerCard.switchRow(1)->box()->click();  // not editable: nothing
    powerCard.switchRow(0)->box()->click();
    // Each click asks for the opposite of the state above: acceleration was off and saving was on.
    EXPECT_EQ(actions, (std::vector<StoreAction>{
                           StoreAction::SetWheel{WheelSetting::acceleration, true},
                           StoreAction::SetPowerSwitch{PowerSwitch::saving, false},
                       }));
}

}  // namespace
}  // namespace cobaltine
