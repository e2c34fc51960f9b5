// The button list's sections and rows: names, pending marks, locks, titles and the selection.
#include <gtest/gtest.h>

#include "app/inputs/ButtonListModel.h"
#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

// Slots 1 to 5 and 10: 1 the left button, 2 side button 2 (in both groups), 10 without a name;
// 3 locked.
InputLayout buttonListLayout() {
    // Starts from the shared edited layout with set 1 active and slot 3 locked, then changes a
    // copy of its fields. Slot 10 goes into the side group without a label, and slots 3 to 5 are
    // put in no group, which is what fills the "other" section.
    InputLayout::Fields fields = editedLayout(1, {3}).fields();
    fields.slots.push_back(10);
    fields.labels = {{1, SlotName{SlotLabel::left}}, {2, SlotName{SlotLabel::side, 2}}};
    fields.groups = {{InputGroup::Name::main, {1, 2}}, {InputGroup::Name::side, {2, 10}}};
    return InputLayout(std::move(fields));
}

// The shared table has no entry for slot 10, so one is appended to match the slot the layout adds.
InputTable buttonListTable() {
    InputTable table = editedTable();
    table.entries.push_back({10, InputAction::disabled()});
    return table;
}

// The helper builds a new list model at each call, so the sections reflect the editing model as it
// is then. Sections fetched before an edit stay as they were; fetch them again to see its effect.
class ButtonListTest : public InputsModelFixture {
  protected:
    std::vector<ButtonListModel::Section> sections(const InputsModel& model) {
        return ButtonListModel(model, localizer).sections();
    }
    Localizer localizer = keyTextLocalizer();
};

// The model has a layout with slots but was never told to load, so the empty list comes from the
// missing table and not from missing slots.
TEST_F(ButtonListTest, WithoutATableTheListIsEmpty) {
    auto model = makeModel(buttonListLayout());
    EXPECT_TRUE(sections(*model).empty());
}

// Sections come in the order of the layout's groups, followed by one for the slots that no group
// claimed. The table must be in the store before the load, since the rows' titles come from it.
TEST_F(ButtonListTest, SectionsFollowTheGroupsAndRowsNameTheirSlots) {
    store->device = editedDevice(buttonListLayout());
    auto model = makeModel(buttonListLayout());
    store->table = buttonListTable();
    run(model->load(1));
    model->setSelected({2});
    const auto shown = sections(*model);
    // An assertion, because the lines below index three sections and would read past the end if
    // there were fewer.
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].title, "group.main");
    EXPECT_EQ(shown[1].title, "group.side");
    EXPECT_EQ(shown[2].title, "group.other");
    std::vector<std::vector<std::string>> names;
    for (const auto& section : shown) {
        names.emplace_back();
        for (const auto& row : section.rows)
            names.back().push_back(row.name);
    }
    // Slot 2 only under its first group; slot 10 by its number.
    EXPECT_EQ(names, (std::vector<std::vector<std::string>>{
                         {"button.left", "button.side[2]"},
                         {"button.id[0x0A]"},
                         {"button.id[0x03]", "button.id[0x04]", "button.id[0x05]"}}));
    // Second row of the main group, which is slot 2, the selected one. Its title is that of the
    // table's action, separate from the row name "button.side[2]".
    const auto& side = shown[0].rows[1];
    EXPECT_TRUE(side.isSelected);
    EXPECT_FALSE(shown[0].rows[0].isSelected);
    EXPECT_EQ(side.title, "action.mouse.right");
    EXPECT_TRUE(shown[2].rows[0].isLocked);  // slot 3
    EXPECT_FALSE(side.isLocked);
}

// A layout without groups of its own is grouped by its slots' names; keys and slots without a
// name stay under "other".
TEST_F(ButtonListTest, ALayoutWithoutGroupsIsGroupedByItsSlotsNames) {
    // Labels are given to slots 1 to 4 and none to slot 5. Slot 2 is labelled for the top group
    // and slot 3 for the side, so the expected result shows that sections keep a fixed order
    // (main, side, top, other) rather than the order in which slots first need them.
    InputLayout::Fields fields = editedLayout().fields();
    fields.labels = {{1, SlotName{SlotLabel::left}},
                     {2, SlotName{SlotLabel::dpiCycle}},
                     {3, SlotName{SlotLabel::back}},
                     {4, SlotName{SlotLabel::right}}};
    // Any groups from the shared layout would be used as they are, so they must go before grouping
    // by name can be seen.
    fields.groups.clear();
    const InputLayout layout(std::move(fields));
    store->device = editedDevice(layout);
    auto model = makeModel(layout);
    store->table = editedTable();
    run(model->load(1));
    std::vector<std::pair<std::string, std::vector<int>>> shown;
    for (const auto& section : sections(*model)) {
        shown.push_back({section.title, {}});
        for (const auto& row : section.rows)
            shown.back().second.push_back(row.slot);
    }
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::vector<int>>>{{"group.main", {1, 4}},
                                                                            {"group.side", {3}},
                                                                            {"group.top", {2}},
                                                                            {"group.other", {5}}}));
}

// A label whose text numbers its slots shows a number even where the layout gives none: the
// slot's place among the slots of that label named without one.
TEST_F(ButtonListTest, ANumberedLabelWithoutAnOrdinalIsNumberedByItsPlace) {
    // Slots 2 and 4 share a label without an ordinal and become 1 and 2, counted within that label
    // and not by slot number. Slot 3 keeps the 7 it was given, and slot 5 shows no number because
    // the text of its label takes none.
    InputLayout::Fields fields = editedLayout().fields();
    fields.labels = {{1, SlotName{SlotLabel::streamDeck}},
                     {2, SlotName{SlotLabel::key}},
                     {3, SlotName{SlotLabel::side, 7}},
                     {4, SlotName{SlotLabel::key}},
                     {5, SlotName{SlotLabel::back}}};
    const InputLayout layout(std::move(fields));
    std::vector<std::string> names;
    for (int slot : layout.slots())
        names.push_back(ButtonListModel::name(layout, slot, std::nullopt, localizer));
    EXPECT_EQ(names, (std::vector<std::string>{"button.streamDeck[1]", "button.key[1]",
                                               "button.side[7]", "button.key[2]", "button.back"}));
}

// The title "action.disabled" is expected both before and after the apply, so the pending mark is
// what tells an edit still waiting from one the device has taken.
TEST_F(ButtonListTest, APendingEditShowsItsMarkAndTitleUntilApplied) {
    auto model = loadedModel();
    model->set(4, InputAction::disabled());
    // The row is a copy, so it survives the temporary sections it came from but does not follow
    // the model. It has to be fetched again after the apply.
    auto row = sections(*model)[0].rows[3];
    ASSERT_EQ(row.slot, 4);
    EXPECT_TRUE(row.isPending);
    EXPECT_EQ(row.title, "action.disabled");
    // The store's answer reports slot 4 as applied, and the table to be read afterwards holds the
    // same action in entry 3, the entry of slot 4. Both are set before apply runs.
    store->results = {InputResult{.applied = {{4, InputAction::disabled()}}}};
    InputTable reread = editedTable();
    reread.entries[3].action = InputAction::disabled();
    store->tables = {reread};
    ASSERT_TRUE(run(model->apply()));
    row = sections(*model)[0].rows[3];
    EXPECT_FALSE(row.isPending);
    EXPECT_EQ(row.title, "action.disabled");
}

}  // namespace
}  // namespace cobaltine
