// The pointer page: which cards and forms it shows, and the writes of its edits.
#include <gtest/gtest.h>

#include "app/cards/PointerPageModel.h"
#include "tests/app/cards/WideRange.h"

namespace cobaltine {
namespace {

using Stage = DPIStages::Stage;
using Axis = PointerPageModel::Axis;
using StagesForm = PointerPageModel::StagesForm;
using SetDPI = StoreAction::SetDPI;
using SetStages = StoreAction::SetStages;

// The active stage is number 1 with 800, the same as the current DPI, so the cards start out
// consistent. Tests vary the editable set and then change single fields of the returned copy.
// Nothing here has a vertical value, so the axes begin joined.
PointerSettings mouse(std::set<PointerSetting> editable) {
    PointerSettings pointer(800, DPIStages(1, {Stage(1, 800), Stage(2, 1600)}), wideDPIRange);
    pointer.editable = std::move(editable);
    return pointer;
}

// A page has no content until update has been given a device state. Taking the pointer settings by
// value lets a test pass the same settings to several pages.
PointerPageModel page(PointerSettings pointer, SettingLocks locks = {}) {
    DeviceState state;
    state.pointer = std::move(pointer);
    PointerPageModel model;
    model.update(state, std::move(locks));
    return model;
}

// The card is dereferenced without a check, so callers must pass settings that have a DPI.
std::vector<std::string> labels(const PointerPageModel& model) {
    std::vector<std::string> result;
    const auto card = model.dpiCard();
    for (const auto& slider : card->sliders)
        result.push_back(slider.label + "=" + std::to_string(slider.value));
    return result;
}

const std::set<PointerSetting> everything{PointerSetting::dpi,         PointerSetting::stageValues,
                                          PointerSetting::activeStage, PointerSetting::stageColors,
                                          PointerSetting::hold,        PointerSetting::liftOff};

// Sliders need both the right to edit the DPI and a declared range. If either is absent the card
// remains and shows the value alone; the card disappears only when there is no DPI at all.
TEST(PointerPage, TheDPICardsForms) {
    EXPECT_EQ(labels(page(mouse(everything))), (std::vector<std::string>{"label.dpi=800"}));

    // No declared range: read-only even though the DPI is editable.
    auto noRange = mouse(everything);
    noRange.range.reset();
    EXPECT_TRUE(page(noRange).dpiCard()->sliders.empty());
    EXPECT_EQ(page(noRange).dpiCard()->dpi, 800);
    EXPECT_TRUE(page(mouse({})).dpiCard()->sliders.empty());

    // A stage with a vertical value gives two sliders, Y at the DPI.
    auto vertical = mouse(everything);
    // Index 1 is the second stage, which is not the active one, yet its vertical value is enough
    // to split the axes. The pointer has no vertical DPI of its own, so Y starts at 800 like X.
    vertical.stages->stages[1] = Stage(2, 1600, 1200);
    EXPECT_EQ(labels(page(vertical)),
              (std::vector<std::string>{"label.dpi.x=800", "label.dpi.y=800"}));

    auto none = mouse(everything);
    none.dpi.reset();
    EXPECT_EQ(page(none).dpiCard(), std::nullopt);

    // A rejected write does not remove the card; the lock is passed on for it to show.
    const auto locked =
        page(mouse(everything), {{Stored::pointer(PointerSetting::dpi), Lock::rejected}});
    EXPECT_EQ(locked.dpiCard()->lock, Lock::rejected);
}

// A commit names one axis, but the write holds both. With the axes apart the other axis keeps its
// value: setting X to 1250 keeps Y at 600, or takes the old X, 800, when no vertical value exists.
// With the axes joined the write has no Y.
TEST(PointerPage, DPICommits) {
    const struct {
        const char* name;
        std::optional<int> vertical;
        std::optional<bool> separate;
        Axis axis;
        SetDPI action;
    } cases[] = {
        {"joined X", std::nullopt, std::nullopt, Axis::x, {1250, std::nullopt}},
        {"X apart without a vertical keeps the old X as Y",
         std::nullopt,
         true,
         Axis::x,
         {1250, 800}},
        {"X apart keeps Y", 600, std::nullopt, Axis::x, {1250, 600}},
        {"Y keeps X", 600, std::nullopt, Axis::y, {800, 1250}},
        {"joined by the user drops Y", 600, false, Axis::x, {1250, std::nullopt}},
    };
    for (const auto& c : cases) {
        auto pointer = mouse(everything);
        pointer.vertical = c.vertical;
        auto model = page(pointer);
        // An unset choice leaves the axes as the pointer reports them. The returned actions are
        // dropped because only the model's changed state matters for the commit below.
        if (c.separate) (void)model.setSeparate(*c.separate);
        EXPECT_EQ(model.commitDPI(c.axis, 1250), StoreAction(c.action)) << c.name;
    }
}

// Joining has to clear the vertical value in two places, the current DPI and the stage list, so it
// gives two writes in that order. The second stage loses its 1200 but must keep its colour, since
// the whole list is replaced.
TEST(PointerPage, SwitchingTheAxesOffJoinsThemOnlyWhereApart) {
    auto apart = mouse(everything);
    apart.vertical = 600;
    apart.stages->stages[1] = Stage(2, 1600, 1200, RGB{1, 2, 3});
    auto model = page(apart);
    EXPECT_TRUE(model.isSeparate());
    EXPECT_EQ(
        model.setSeparate(false),
        (std::vector<StoreAction>{
            SetDPI{800, std::nullopt},
            SetStages{DPIStages(1, {Stage(1, 800), Stage(2, 1600, std::nullopt, RGB{1, 2, 3})})},
        }));
    // The model counts as joined at once, without waiting for an update from the device.
    EXPECT_FALSE(model.isSeparate());

    // Splitting joined axes only changes what the page shows, so there is nothing to write until a
    // value is committed. Joining them again also writes nothing, because no vertical value was
    // ever stored.
    auto joined = page(mouse(everything));
    EXPECT_TRUE(joined.setSeparate(true).empty());
    EXPECT_TRUE(joined.isSeparate());
    EXPECT_TRUE(joined.setSeparate(false).empty());
}

// The form depends on what the device reports as well as on what may be edited. The full editor
// also needs a DPI range; without one, the card falls back to a selector even when everything is
// editable.
TEST(PointerPage, TheStagesCardsForms) {
    const auto editorCard = page(mouse(everything)).stagesCard();
    EXPECT_EQ(editorCard->form, StagesForm::editor);
    EXPECT_EQ(editorCard->count, (ClosedRange{2, 2}));  // no declared count: n...n
    EXPECT_TRUE(editorCard->canActivate);

    const struct {
        std::set<PointerSetting> editable;
        bool selectorEnabled;
    } selectors[] = {{{PointerSetting::activeStage}, true}, {{}, false}};
    // The selector appears in both cases, so the stages stay visible, but it can be used only
    // where the active stage is editable.
    for (const auto& c : selectors) {
        const auto card = page(mouse(c.editable)).stagesCard();
        EXPECT_EQ(card->form, StagesForm::selector);
        EXPECT_EQ(card->selectorEnabled, c.selectorEnabled);
    }
    auto noRange = mouse(everything);
    noRange.range.reset();
    EXPECT_EQ(page(noRange).stagesCard()->form, StagesForm::selector);

    // With no stage list the hold stage alone still earns a card. Only hold is editable here, so
    // it is enabled but its colour cannot be changed.
    auto holdOnly = mouse({PointerSetting::hold});
    holdOnly.stages.reset();
    holdOnly.hold = HoldStage(400, true);
    const auto card = page(holdOnly).stagesCard();
    EXPECT_EQ(card->form, StagesForm::hold);
    EXPECT_TRUE(card->hold->isEnabled);
    EXPECT_FALSE(card->hold->canColor);

    // Permission to edit is not enough: with neither stages nor a hold stage reported there is no
    // card.
    auto nothing = mouse(everything);
    nothing.stages.reset();
    EXPECT_EQ(page(nothing).stagesCard(), std::nullopt);
}

// Stages are chosen by number, never by DPI, because both hold 800 here and a lookup by value
// could not tell them apart. The write repeats the full list with only the active number changed
// from 1 to 2.
TEST(PointerPage, EqualStageDPIsStaySeparatelySelectable) {
    auto twins = mouse({PointerSetting::activeStage});
    twins.stages = DPIStages(1, {Stage(1, 800), Stage(2, 800)}, 2);
    EXPECT_EQ(page(twins).selectStage(2),
              StoreAction(SetStages{DPIStages(2, {Stage(1, 800), Stage(2, 800)}, 2)}));
}

// A reported lift-off setting that may not be edited still has its card, but a disabled one. The
// same model is then updated a second time, which shows that cards from the earlier state do not
// linger.
TEST(PointerPage, LiftOffAndTheOtherCards) {
    auto pointer = mouse({});
    pointer.liftOff = LiftOffState{0, {LiftOffState::Height::low, LiftOffState::Height::high}};
    DeviceState state;
    state.pointer = pointer;
    state.wheel = WheelState({{WheelSetting::freeSpin, true}});
    PointerPageModel model;
    model.update(state, {});
    EXPECT_FALSE(model.liftOffCard()->isEnabled);
    EXPECT_TRUE(model.wheel());
    EXPECT_FALSE(model.sensor());

    // Without pointer state only the wheel and sensor cards can appear.
    state.pointer.reset();
    model.update(state, {});
    EXPECT_FALSE(model.dpiCard());
    EXPECT_FALSE(model.stagesCard());
    EXPECT_FALSE(model.liftOffCard());
    EXPECT_TRUE(model.wheel());
}

}  // namespace
}  // namespace cobaltine
