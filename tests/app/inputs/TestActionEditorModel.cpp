// What the selection card and the action editor show and do for the model's selected slot:
// the card's content and footnote, the picker's groups and titles, choosing a row, the
// confirmation of a system-control action, and the parameter editors' values.
#include <gtest/gtest.h>

#include "app/inputs/ActionEditorModel.h"
#include "app/inputs/SelectionCardModel.h"
#include "peripherals/input/SystemControl.h"
#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

using Option = ActionEditorModel::Option;
using K = InputAction::Kind;

// Profile 1 with layer 3 (no label) and layer 4 ("Fn"); keys, hold-taps, layers, held DPI from
// 100 to 1050 in steps of 100, system control and the mouse buttons.
InputLayout editorLayout(std::optional<Adjustable> heldDPI = Adjustable(800, ClosedRange{100, 1050},
                                                                        100,
                                                                        Adjustable::Unit::level),
                         std::vector<std::uint8_t> keys = {0x04, 0x05},
                         std::optional<std::uint8_t> modifier = 0x01) {
    // The layer ids, 3 and 4, differ from their ordinals, 2 and 3, so a title built from the wrong
    // one shows. Macros and vendor actions are neither editable nor among the choices, which lets
    // a test put one in the table as an assignment the layout does not offer. The upper DPI bound,
    // 1050, lies off the grid that starts at 100 in steps of 100.
    return InputLayout({
        .sets =
            {{.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1},
             {.id = 3, .kind = InputSet::Kind::layer, .ordinal = 2, .parent = 1},
             {.id = 4, .kind = InputSet::Kind::layer, .ordinal = 3, .label = "Fn", .parent = 1}},
        .activeSet = 1,
        .slots = {1, 2, 3, 4, 5},
        .editable = {K::mouse, K::key, K::holdTap, K::layerHold, K::layerToggle, K::layerSwitch,
                     K::dpiHeld, K::media, K::systemControl, K::disabled},
        .locked = {1},
        .choices = {InputAction::mouse(MouseButton::left), InputAction::mouse(MouseButton::right),
                    InputAction::media(0xCD), InputAction::disabled(),
                    InputAction::systemControl(SystemControl::sleep)},
        .keys = std::move(keys),
        .modifier = modifier,
        .allowsModifiers = true,
        .heldDPI = std::move(heldDPI),
    });
}

InputTable editorTable() {
    // Slot n sits at index n - 1, which the tests rely on when they replace `entries[1]` for slot
    // 2 or `entries[4]` for slot 5. The slots differ in the editor they lead to: a locked one, a
    // plain listed action, a keystroke, a layer and a held DPI.
    return {1,
            {{1, InputAction::mouse(MouseButton::left)},
             {2, InputAction::media(0xCD)},
             {3, InputAction::key(0x02, 0x05)},
             {4, InputAction::layerHold(3)},
             {5, InputAction::dpiHeld(400)}}};
}

// Builds models over the fixture's one store. Each `editing` call replaces that store's device and
// table, so with several models in a test the store answers for the last one made.
class ActionEditorModelTest : public InputsModelFixture {
  protected:
    std::shared_ptr<InputsModel> editing(InputLayout layout = editorLayout(),
                                         InputTable table = editorTable()) {
        // The device gets its copy of the layout before the next line moves from it; in the other
        // order the device would be given a moved-from layout.
        store->device = editedDevice(layout);
        auto model = makeModel(std::move(layout));
        store->table = std::move(table);
        // The scripted queue is empty, so the load takes `store->table`. Nothing is held open, so
        // the task ends within one `run`. This is an EXPECT because a fatal assertion cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(run(model->load(1)));
        return model;
    }
    static ActionEditorModel editor(const std::shared_ptr<InputsModel>& model, int slot) {
        // Each call makes a separate editor, while the pending edits live in the shared model. A
        // test that chooses an action and then confirms or cancels it therefore keeps one
        // instance. No key counts as having a text in this localizer, so titles come out as keys.
        return ActionEditorModel(slot, model, keyTextLocalizer());
    }
};

TEST_F(ActionEditorModelTest, TheCardShowsTheEditorTheCountOrTheHint) {
    auto model = editing();
    const SelectionCardModel card(*model);
    struct Case {
        std::vector<int> selected;
        SelectionCardModel::Content content;
    };
    // The editor case stands last on purpose: it leaves slot 2 selected for the checks of
    // `edited()` after the loop.
    const std::vector<Case> cases{
        {{}, SelectionCardModel::Content::hint},
        {{2, 3}, SelectionCardModel::Content::count},
        {{9}, SelectionCardModel::Content::count},  // no entry in the shown set
        {{2}, SelectionCardModel::Content::editor},
    };
    // The card is built once, before anything is selected, so each pass also shows that it reads
    // the selection anew.
    for (const Case& c : cases) {
        model->setSelected(c.selected);
        EXPECT_EQ(card.content(), c.content) << c.selected.size();
    }
    EXPECT_EQ(card.edited(), (InputEntry{2, InputAction::media(0xCD)}));
    // The table still holds the media action; the pending edit takes its place in what the card
    // reports.
    model->set(2, InputAction::disabled());
    EXPECT_EQ(card.edited(), (InputEntry{2, InputAction::disabled()}));  // with its edit
}

TEST_F(ActionEditorModelTest, TheFootnoteSaysWhyTheMapCannotBeEdited) {
    // Editable: the card's explanation, and the extra rows.
    auto model = editing();
    const SelectionCardModel card(*model);
    EXPECT_EQ(card.footnoteKey("buttons.explanation"), "buttons.explanation");
    EXPECT_TRUE(card.showsExtra());
    // Not the active profile: read only.
    auto fields = editorLayout().fields();
    // The model shows set 1 while set 3 is active. Set 3 was a layer of profile 1, so it also has
    // to become a profile without a parent.
    fields.activeSet = 3;
    fields.sets[1].parent = std::nullopt;  // set 3 a profile of its own, active
    fields.sets[1].kind = InputSet::Kind::profile;
    auto other = editing(InputLayout(fields));
    // Stops here if the map is still editable, since the footnote below would then not be the
    // read-only one.
    ASSERT_FALSE(other->isEditable());
    EXPECT_EQ(SelectionCardModel(*other).footnoteKey("x"), "buttons.readOnly");
    EXPECT_FALSE(SelectionCardModel(*other).showsExtra());
    // A lock names its reason.
    store->device = editedDevice(editorLayout());
    // The first model's card is asked again without a reload: the lock comes from the store's
    // current device. That device is rebuilt first because making `other` had replaced it.
    store->device->findings->verdicts[Stored::inputs.name()] = Finding::rejected;
    EXPECT_EQ(card.footnoteKey("x"), "lock.rejected");
    // Nothing loaded: the explanation.
    auto empty = makeModel(editorLayout());
    // The store's device still carries the rejected verdict, yet the caller's key comes back: with
    // no table loaded, the lock is not named.
    EXPECT_EQ(SelectionCardModel(*empty).footnoteKey("x"), "x");
}

// While the other connection's interrupted write is pending, the check of the assignments is
// refused every time: the footnote names that connection and what ends the wait, instead of
// checking on and on. Its own journal, or another lock, keeps the lock's own reason.
TEST_F(ActionEditorModelTest, ACheckTheOtherConnectionsJournalRefusesSaysWhatEndsIt) {
    auto model = editing();
    const SelectionCardModel card(*model);
    // An empty `verdict` stands for assignments not yet judged. Only there does the other
    // connection's journal change the footnote; with a verdict present, rejected or editable, the
    // same note has no effect.
    const struct {
        const char* name;
        std::vector<DeviceNote> notes;
        std::optional<Finding> verdict;
        const char* footnote;
    } cases[] = {
        {"the cable's",
         {DeviceNote::journalElsewhereWired},
         std::nullopt,
         "buttons.elsewhere.wired"},
        {"the receiver's",
         {DeviceNote::journalElsewhereWireless},
         std::nullopt,
         "buttons.elsewhere.wireless"},
        {"none pending", {}, std::nullopt, "lock.checking"},
        {"its own pending", {DeviceNote::journalPending}, std::nullopt, "lock.checking"},
        {"refused before", {DeviceNote::journalElsewhereWired}, Finding::rejected, "lock.rejected"},
        {"proven before",
         {DeviceNote::journalElsewhereWired},
         Finding::editable,
         "buttons.explanation"},
    };
    for (const auto& c : cases) {
        // A fresh device for each case keeps the notes and the verdict of the previous one from
        // carrying over.
        store->device = editedDevice(editorLayout());
        store->device->state.notes = c.notes;
        // `editedDevice` starts out with an editable verdict, so a case without one has to erase
        // it, not merely leave it unset.
        if (c.verdict)
            store->device->findings->verdicts[Stored::inputs.name()] = *c.verdict;
        else
            store->device->findings->verdicts.erase(Stored::inputs.name());
        EXPECT_EQ(card.footnoteKey("buttons.explanation"), c.footnote) << c.name;
    }
}

TEST_F(ActionEditorModelTest, GroupsFollowTheCatalogueAndKeepAnUnlistedCurrentActionLast) {
    auto table = editorTable();
    // Slot 2 now holds an action that no catalogue row covers. `editing` takes the table by value,
    // so this local copy can be altered again for the macro case below.
    table.entries[1].action = InputAction::vendor("turbo", {1, 2});
    auto model = editing(editorLayout(), table);
    auto slot = editor(model, 2);
    auto groups = slot.groups();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().group, InputCatalog::Group::mouse);
    EXPECT_EQ(groups.back().group, InputCatalog::Group::other);
    // The false is the row's `isEnabled`: the current action is listed so that the picker can show
    // it, but it cannot be picked.
    EXPECT_EQ(
        groups.back().rows.back(),
        (ActionEditorModel::Row{Option::action(InputAction::vendor("turbo", {1, 2})), false}));
    EXPECT_EQ(slot.current(), Option::action(InputAction::vendor("turbo", {1, 2})));
    // The groups in declaration order, each listed once.
    for (std::size_t i = 1; i < groups.size(); ++i)
        EXPECT_LT(int(groups[i - 1].group), int(groups[i].group));

    // Picked away, it leaves the list.
    slot.choose(Option::action(InputAction::mouse(MouseButton::right)));
    // `groups` is a copy taken before the choice, so the list has to be fetched again to see the
    // row gone.
    groups = slot.groups();
    for (const auto& group : groups)
        for (const auto& row : group.rows)
            EXPECT_NE(row.option, Option::action(InputAction::vendor("turbo", {1, 2})));

    // A macro on a layout whose catalogue has it nowhere either.
    table.entries[1].action = InputAction::macro(2);
    auto macro = editing(editorLayout(), table);
    EXPECT_EQ(editor(macro, 2).groups().back().rows.back().option,
              Option::action(InputAction::macro(2)));
}

TEST_F(ActionEditorModelTest, ParametrizedActionsSelectTheirKindsRow) {
    auto model = editing();
    // An action with a parameter selects the row of its kind, whatever the parameter: layerHold(3)
    // gives the layerHold row. The media action has a row of its own among the choices and selects
    // that one.
    const std::vector<std::pair<int, Option>> cases{
        {3, Option::kind(K::key)},
        {4, Option::kind(K::layerHold)},
        {5, Option::kind(K::dpiHeld)},
        {2, Option::action(InputAction::media(0xCD))},
    };
    for (const auto& [slot, option] : cases) {
        const auto slotEditor = editor(model, slot);
        EXPECT_EQ(slotEditor.current(), option) << slot;
        bool isListed = false;
        // Being listed is not enough: the row must also be enabled, unlike the row kept for an
        // action the layout does not offer.
        for (const auto& group : slotEditor.groups())
            for (const auto& row : group.rows)
                isListed = isListed || (row.option == option && row.isEnabled);
        EXPECT_TRUE(isListed) << slot;
    }
    model->set(3, InputAction::holdTap(0x01, 0x05));
    EXPECT_EQ(editor(model, 3).current(), Option::kind(K::holdTap));

    // Titles.
    const auto titled = editor(model, 2);
    // The keystroke row has a text of its own; the layerToggle row takes the kind's name followed
    // by an ellipsis.
    EXPECT_EQ(titled.title(Option::kind(K::key)), "action.key.choice");
    EXPECT_EQ(titled.title(Option::kind(K::layerToggle)), "input.kind.layerToggle\u2026");
    EXPECT_EQ(titled.groupTitle(InputCatalog::Group::dpi), "input.group.dpi");
}

TEST_F(ActionEditorModelTest, ChoosingAKindTakesItsFirstActionOrChangesNothing) {
    struct Case {
        const char* name;
        InputLayout layout;
        Option picked;
        std::optional<InputAction> recorded;
    };
    // The first action is built from the layout: key 0x04 without modifiers, layer 3 ahead of
    // layer 4, and 800, the adjustable's first argument, not its lower bound of 100. Without a
    // key, or without a modifier for a hold-tap, there is nothing to build and no edit is
    // recorded.
    const std::vector<Case> cases{
        {"a keystroke from a media slot", editorLayout(), Option::kind(K::key),
         InputAction::key(0, 0x04)},
        {"no keys", editorLayout(std::nullopt, {}), Option::kind(K::key), std::nullopt},
        {"a hold-tap without a modifier", editorLayout(std::nullopt, {0x04}, std::nullopt),
         Option::kind(K::holdTap), std::nullopt},
        {"a layer of the profile", editorLayout(), Option::kind(K::layerSwitch),
         InputAction::layerSwitch(3)},
        {"a held DPI", editorLayout(), Option::kind(K::dpiHeld), InputAction::dpiHeld(800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a model of its own, because the whole pending map is compared.
        auto model = editing(c.layout);
        auto slot = editor(model, 2);
        slot.choose(c.picked);
        if (c.recorded) {
            EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, *c.recorded}}));
        } else {
            EXPECT_TRUE(model->pending().empty());
            EXPECT_EQ(slot.current(), Option::action(InputAction::media(0xCD)));
        }
    }
    // Without a table nothing happens.
    auto empty = makeModel(editorLayout());
    // This model was never loaded, so slot 2 has no entry to edit.
    auto unloaded = editor(empty, 2);
    unloaded.choose(Option::action(InputAction::disabled()));
    EXPECT_TRUE(empty->pending().empty());
}

TEST_F(ActionEditorModelTest, ASystemActionWaitsForConfirmation) {
    auto model = editing();
    const InputAction sleep = InputAction::systemControl(SystemControl::sleep);
    auto slot = editor(model, 2);
    EXPECT_EQ(slot.confirmationTitle(), "");
    slot.choose(Option::action(sleep));
    EXPECT_TRUE(model->pending().empty());
    EXPECT_EQ(slot.confirming(), sleep);
    EXPECT_EQ(slot.confirmationTitle(),
              "buttons.confirmSystem[" + slot.title(Option::action(sleep)) + "]");
    // Cancelling drops the question without recording an edit, and the same action can then be
    // chosen again. `confirm` both records it and clears the question.
    slot.cancel();
    EXPECT_TRUE(model->pending().empty());
    EXPECT_EQ(slot.confirming(), std::nullopt);
    slot.choose(Option::action(sleep));
    slot.confirm();
    EXPECT_EQ(model->pending(), (std::map<int, InputAction>{{2, sleep}}));
    EXPECT_EQ(slot.confirming(), std::nullopt);
}

TEST_F(ActionEditorModelTest, AHeldDPIIsSnappedOntoTheRangeOrShownAmongTheOptions) {
    auto model = editing();
    auto slot = editor(model, 5);
    EXPECT_EQ(slot.parameter(), ActionEditorModel::Parameter::heldDPI);
    EXPECT_EQ(slot.heldDPI(), 400);
    // Within the range a value goes to the nearest step, halfway going up: 149 is 49 past 100 and
    // falls back, 150 rises to 200. 1049 goes to 1000 although the bound is only 1 away, because
    // 1050 is not a step. Outside the range the bound itself is taken.
    const std::vector<std::pair<int, int>> snapped{{50, 100},    {149, 100},   {150, 200},
                                                   {1049, 1000}, {1051, 1050}, {5000, 1050}};
    for (const auto& [typed, dpi] : snapped) {
        slot.putHeldDPI(typed);
        EXPECT_EQ(model->pending().at(5), InputAction::dpiHeld(dpi)) << typed;
    }

    auto options =
        editing(editorLayout(Adjustable(800, {400, 800, 1600}, Adjustable::Unit::level)));
    auto listed = editor(options, 5);
    EXPECT_EQ(listed.heldDPIOptions(), (std::vector<int>{400, 800, 1600}));
    listed.putHeldDPI(1600);
    EXPECT_EQ(options->pending().at(5), InputAction::dpiHeld(1600));
    auto unlisted = editorTable();
    // 1200 is not among the layout's options, but as the slot's current value it is still listed.
    unlisted.entries[4].action = InputAction::dpiHeld(1200);
    auto shown =
        editing(editorLayout(Adjustable(800, {400, 800}, Adjustable::Unit::level)), unlisted);
    EXPECT_EQ(editor(shown, 5).heldDPIOptions(), (std::vector<int>{400, 800, 1200}));

    // Without a held-DPI adjustable no editor shows.
    auto none = editing(editorLayout(std::nullopt));
    // Slot 5 still holds dpiHeld(400) and the kind is still editable; the missing adjustable alone
    // removes the editor.
    EXPECT_EQ(editor(none, 5).parameter(), ActionEditorModel::Parameter::none);
}

TEST_F(ActionEditorModelTest, LayersKeystrokesProtectionAndWhatCannotBeWritten) {
    auto model = editing();
    auto layer = editor(model, 4);
    EXPECT_EQ(layer.parameter(), ActionEditorModel::Parameter::layer);
    EXPECT_EQ(layer.layer(), 3);
    // A layer without a label is titled by its ordinal, 2, and not by its id, 3; a label is used
    // as it stands. The id in each pair is what `putLayer` takes.
    EXPECT_EQ(layer.layerRows(),
              (std::vector<std::pair<int, std::string>>{{3, "input.layer[2]"}, {4, "Fn"}}));
    layer.putLayer(4);
    // Putting a layer keeps the action's kind: a hold stays a hold and just its target changes.
    EXPECT_EQ(model->pending().at(4), InputAction::layerHold(4));

    auto key = editor(model, 3);
    EXPECT_EQ(key.parameter(), ActionEditorModel::Parameter::keystroke);
    // The pair is in the order of `InputAction::key`: modifiers first, then the key.
    // `putKeystroke` takes them the same way.
    EXPECT_EQ(key.keystroke(), (std::pair<std::uint8_t, std::uint8_t>{0x02, 0x05}));
    key.putKeystroke(0x08, 0x04);
    EXPECT_EQ(model->pending().at(3), InputAction::key(0x08, 0x04));

    // The locked slot of the left click.
    const auto locked = editor(model, 1);
    EXPECT_TRUE(locked.isProtected());
    EXPECT_FALSE(editor(model, 2).isProtected());
    EXPECT_EQ(locked.currentTitle(),
              locked.title(Option::action(InputAction::mouse(MouseButton::left))));

    // A current assignment this set cannot take.
    auto table = editorTable();
    table.entries[1].action = InputAction::macro(1);
    auto macro = editing(editorLayout(), table);
    // The macro is the current assignment but its kind is not editable here. The first model,
    // loaded earlier, keeps its own table, so its slot 2 is still the offered media action.
    EXPECT_TRUE(editor(macro, 2).isNotOffered());
    EXPECT_FALSE(editor(model, 2).isNotOffered());
}

}  // namespace
}  // namespace cobaltine
