// The pointer page: which cards and forms it shows, and the writes of its edits.
#include <gtest/gtest.h>

#include "app/cards/PointerPageModel.h"
#include "tests/app/cards/RecordingWriter.h"

namespace cobaltine {
namespace {

using Stage = DPIStages::Stage;
using Axis = PointerPageModel::Axis;
using Form = PointerPageModel::StagesForm;

const DPIRange wide = *DPIRange::make(100, {{26000, 50}});

PointerSettings mouse(std::set<PointerSetting> editable) {
    PointerSettings pointer(800, DPIStages(1, {Stage(1, 800), Stage(2, 1600)}), wide);
    pointer.editable = std::move(editable);
    return pointer;
}

PointerPageModel page(PointerSettings pointer, SettingLocks locks = {}) {
    DeviceState state;
    state.pointer = std::move(pointer);
    PointerPageModel model;
    model.update(state, std::move(locks));
    return model;
}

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
    vertical.stages->stages[1] = Stage(2, 1600, 1200);
    EXPECT_EQ(labels(page(vertical)),
              (std::vector<std::string>{"label.dpi.x=800", "label.dpi.y=800"}));

    auto none = mouse(everything);
    none.dpi.reset();
    EXPECT_EQ(page(none).dpiCard(), std::nullopt);

    const auto locked =
        page(mouse(everything), {{Stored::pointer(PointerSetting::dpi), Lock::rejected}});
    EXPECT_EQ(locked.dpiCard()->lock, Lock::rejected);
}

TEST(PointerPage, DPICommits) {
    const struct {
        const char* name;
        std::optional<int> vertical;
        std::optional<bool> separate;
        Axis axis;
        std::string call;
    } cases[] = {
        {"joined X", std::nullopt, std::nullopt, Axis::x, "setDPI(1250, none)"},
        {"X apart without a vertical keeps the old X as Y", std::nullopt, true, Axis::x,
         "setDPI(1250, 800)"},
        {"X apart keeps Y", 600, std::nullopt, Axis::x, "setDPI(1250, 600)"},
        {"Y keeps X", 600, std::nullopt, Axis::y, "setDPI(800, 1250)"},
        {"joined by the user drops Y", 600, false, Axis::x, "setDPI(1250, none)"},
    };
    for (const auto& c : cases) {
        auto pointer = mouse(everything);
        pointer.vertical = c.vertical;
        auto model = page(pointer);
        RecordingWriter ignored;
        if (c.separate) model.setSeparate(*c.separate, ignored);
        RecordingWriter writer;
        model.commitDPI(c.axis, 1250, writer);
        EXPECT_EQ(writer.calls, std::vector<std::string>{c.call}) << c.name;
    }
}

TEST(PointerPage, SwitchingTheAxesOffJoinsThemOnlyWhereApart) {
    auto apart = mouse(everything);
    apart.vertical = 600;
    apart.stages->stages[1] = Stage(2, 1600, 1200, RGB{1, 2, 3});
    auto model = page(apart);
    EXPECT_TRUE(model.isSeparate());
    RecordingWriter writer;
    model.setSeparate(false, writer);
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"setDPI(800, none)", "setStages"}));
    EXPECT_EQ(writer.stages[0],
              DPIStages(1, {Stage(1, 800), Stage(2, 1600, std::nullopt, RGB{1, 2, 3})}));
    EXPECT_FALSE(model.isSeparate());

    auto joined = page(mouse(everything));
    RecordingWriter none;
    joined.setSeparate(true, none);
    EXPECT_TRUE(joined.isSeparate());
    joined.setSeparate(false, none);
    EXPECT_TRUE(none.calls.empty());
}

TEST(PointerPage, TheStagesCardsForms) {
    const auto editorCard = page(mouse(everything)).stagesCard();
    EXPECT_EQ(editorCard->form, Form::editor);
    EXPECT_EQ(editorCard->count, (ClosedRange{2, 2}));  // no declared count: n...n
    EXPECT_TRUE(editorCard->canActivate);

    const struct {
        std::set<PointerSetting> editable;
        bool selectorEnabled;
    } selectors[] = {{{PointerSetting::activeStage}, true}, {{}, false}};
    for (const auto& c : selectors) {
        const auto card = page(mouse(c.editable)).stagesCard();
        EXPECT_EQ(card->form, Form::selector);
        EXPECT_EQ(card->selectorEnabled, c.selectorEnabled);
    }
    auto noRange = mouse(everything);
    noRange.range.reset();
    EXPECT_EQ(page(noRange).stagesCard()->form, Form::selector);

    auto holdOnly = mouse({PointerSetting::hold});
    holdOnly.stages.reset();
    holdOnly.hold = HoldStage(400, true);
    const auto card = page(holdOnly).stagesCard();
    EXPECT_EQ(card->form, Form::hold);
    EXPECT_TRUE(card->hold->isEnabled);
    EXPECT_FALSE(card->hold->canColor);

    auto nothing = mouse(everything);
    nothing.stages.reset();
    EXPECT_EQ(page(nothing).stagesCard(), std::nullopt);
}

TEST(PointerPage, EqualStageDPIsStaySeparatelySelectable) {
    auto twins = mouse({PointerSetting::activeStage});
    twins.stages = DPIStages(1, {Stage(1, 800), Stage(2, 800)}, 2);
    RecordingWriter writer;
    page(twins).selectStage(2, writer);
    EXPECT_EQ(writer.stages,
              (std::vector<DPIStages>{DPIStages(2, {Stage(1, 800), Stage(2, 800)}, 2)}));
}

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
