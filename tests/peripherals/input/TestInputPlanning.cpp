/*
 * Checks how a layout turns a batch of wanted entries into a plan of writes or into a refusal.
 * plan gets the batch, the current table of one set and the entries that may be kept although they
 * are not offered. It first looks at the set and at each entry in order, then judges the table
 * that would result for unique and required actions. planned and allows are narrower questions
 * about a single entry, and their tests expect answers in line with that plan.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "peripherals/input/InputLayout.h"
#include "tests/peripherals/InputPrinting.h"
#include "tests/peripherals/MouseInputs.h"

using namespace cobaltine;

namespace {

using ActionKind = InputAction::Kind;
using Requirement = InputLayout::Requirement;
using Outcome = std::variant<InputPlan, InputRefusal>;

using cobaltine::testing::left;
using cobaltine::testing::right;
const InputAction middle = InputAction::mouse(MouseButton::middle);
const InputAction forward = InputAction::mouse(MouseButton::forward);  // never offered
const InputAction back = InputAction::mouse(MouseButton::back);        // never offered
const InputAction scrollDown = InputAction::scroll(ScrollDirection::down);

// A mouse with two profiles and a layer of profile 1. Slot 5 is locked, left click may be on
// one slot only and must stay assigned in profile 1.
InputLayout mouse() {
    // The kind key is editable without a key among the choices, since a parametrized kind needs
    // none. allowsModifiers is not set, so key(0, 4) is planned and key(1, 4) is refused.
    return InputLayout({
        .sets = {{.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1},
                 {.id = 2, .kind = InputSet::Kind::profile, .ordinal = 2},
                 {.id = 11, .kind = InputSet::Kind::layer, .ordinal = 1, .parent = 1}},
        .slots = {1, 2, 3, 4, 5},
        .editable = {ActionKind::mouse, ActionKind::scroll, ActionKind::key, ActionKind::disabled},
        .required = {Requirement(left, {1})},
        .unique = {left},
        .locked = {5},
        .choices = {left, right, middle, scrollDown, InputAction::disabled()},
    });
}

// A keyboard where some key must stay a key in set 1, and a mouse click requirement that holds
// in no set.
InputLayout keyboard() {
    // The mouse requirement names no sets, so both clicks can be replaced in set 1 without a
    // refusal.
    return InputLayout({
        .sets = {{.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1}},
        .slots = {1, 2, 3},
        .editable = {ActionKind::mouse, ActionKind::key},
        .required = {Requirement(ActionKind::key, {1}), Requirement(ActionKind::mouse, {})},
        .choices = {left, right},
    });
}

// The mouse's table in a set: slot 4 is a slot of the layout that the table does not hold.
InputTable table(int set) {
    // The set is a parameter so that the same entries can serve profile 1, profile 2, layer 11 and
    // 9, which the layout does not know.
    return {set, {{1, left}, {2, right}, {3, middle}, {5, scrollDown}}};
}

// skippedLocked tells that a wanted change was left out because its slot is locked. The plan is
// still a success then, possibly with nothing to write.
InputPlan writes(std::vector<InputEntry> entries, bool skippedLocked = false) {
    return {std::move(entries), skippedLocked};
}

// One call of plan and its result. keeping holds entries that pass the offer check as they are,
// with slot and action both matching.
struct Case {
    std::string name;
    InputLayout layout;
    InputTable table;
    std::vector<InputEntry> batch;
    std::vector<InputEntry> keeping;
    Outcome expected;
};

std::vector<Case> cases() {
    // No slot has a left click, so the requirement is already unmet. Planning refuses to break a
    // requirement but does not demand that an unmet one be repaired.
    const InputTable noLeft{1, {{1, middle}, {2, right}, {3, middle}, {5, scrollDown}}};
    // Uniqueness is judged on the resulting table even if nothing changes, so this table refuses
    // an empty batch.
    const InputTable twoLefts{1, {{1, left}, {2, left}, {3, middle}, {5, scrollDown}}};
    // Slot 1 holds the only key. Replacing it by a click breaks the key requirement, and replacing
    // it by another key does not.
    const InputTable keys{1, {{1, InputAction::key(0, 4)}, {2, left}, {3, right}}};
    // The cases show the order of the checks. The set comes before the batch, so set 9 is refused
    // even with no entries. A slot counts as used once it has been named, so a second entry is a
    // duplicate even after a no-op or a skipped one. A no-op is dropped before the lock is looked
    // at, so {5, scrollDown} does not set the skipped flag. The swap {2, left}, {1, right} passes
    // because uniqueness is judged at the end; after its first entry alone, left would be on two
    // slots.
    return {
        {"unknown set, even for an empty batch",
         mouse(),
         table(9),
         {},
         {},
         InputRefusal::unknownSlot()},
        {"unknown set with entries",
         mouse(),
         table(9),
         {{2, middle}},
         {},
         InputRefusal::unknownSlot()},
        {"slot outside the layout",
         mouse(),
         table(1),
         {{99, middle}},
         {},
         InputRefusal::unknownSlot()},
        {"slot of the layout missing from the table",
         mouse(),
         table(1),
         {{4, middle}},
         {},
         InputRefusal::unknownSlot()},
        {"empty batch", mouse(), table(1), {}, {}, writes({})},
        {"no-op on a locked slot is dropped, not skipped",
         mouse(),
         table(1),
         {{5, scrollDown}},
         {},
         writes({})},
        {"change on a locked slot of a profile is skipped",
         mouse(),
         table(1),
         {{5, right}},
         {},
         writes({}, true)},
        {"skipped locked slot, the rest planned",
         mouse(),
         table(1),
         {{5, right}, {3, right}},
         {},
         writes({{3, right}}, true)},
        {"locked slot on a layer of that profile is planned",
         mouse(),
         table(11),
         {{5, right}},
         {},
         writes({{5, right}})},
        {"second entry for a slot after a no-op",
         mouse(),
         table(1),
         {{3, middle}, {3, right}},
         {},
         InputRefusal::duplicate()},
        {"second entry for a skipped locked slot",
         mouse(),
         table(1),
         {{5, right}, {5, middle}},
         {},
         InputRefusal::duplicate()},
        {"action not offered", mouse(), table(1), {{3, forward}}, {}, InputRefusal::action()},
        {"action not offered but kept as this exact entry",
         mouse(),
         table(1),
         {{3, forward}},
         {{3, forward}},
         writes({{3, forward}})},
        {"kept entry of the slot holds another action",
         mouse(),
         table(1),
         {{3, forward}},
         {{3, back}},
         InputRefusal::action()},
        {"kept entry is for another slot",
         mouse(),
         table(1),
         {{3, forward}},
         {{2, forward}},
         InputRefusal::action()},
        {"the first failure ends planning",
         mouse(),
         table(1),
         {{3, forward}, {99, right}},
         {},
         InputRefusal::action()},
        {"key with modifiers needs allowsModifiers",
         mouse(),
         table(1),
         {{3, InputAction::key(1, 4)}},
         {},
         InputRefusal::action()},
        {"key without modifiers",
         mouse(),
         table(1),
         {{3, InputAction::key(0, 4)}},
         {},
         writes({{3, InputAction::key(0, 4)}})},
        {"unique action moved within one batch",
         mouse(),
         table(1),
         {{2, left}, {1, right}},
         {},
         writes({{2, left}, {1, right}})},
        {"unique action on a second slot",
         mouse(),
         table(1),
         {{2, left}},
         {},
         InputRefusal::action()},
        {"a kept entry still passes the uniqueness check",
         mouse(),
         table(1),
         {{2, left}},
         {{2, left}},
         InputRefusal::action()},
        {"table already holding a unique action twice refuses an empty batch",
         mouse(),
         twoLefts,
         {},
         {},
         InputRefusal::action()},
        {"removing the last required action",
         mouse(),
         table(1),
         {{1, right}},
         {},
         InputRefusal::required(left)},
        {"the requirement does not hold in set 2",
         mouse(),
         table(2),
         {{1, right}},
         {},
         writes({{1, right}})},
        {"a requirement not met before is not enforced",
         mouse(),
         noLeft,
         {{2, middle}},
         {},
         writes({{2, middle}})},
        {"removing the last action of a required kind",
         keyboard(),
         keys,
         {{1, right}},
         {},
         InputRefusal::required(std::nullopt)},
        {"any action of the required kind meets it",
         keyboard(),
         keys,
         {{1, InputAction::key(0, 7)}, {3, InputAction::key(0, 5)}},
         {},
         writes({{1, InputAction::key(0, 7)}, {3, InputAction::key(0, 5)}})},
        {"a requirement with no sets holds nowhere",
         keyboard(),
         keys,
         {{2, InputAction::key(0, 9)}, {3, InputAction::key(0, 8)}},
         {},
         writes({{2, InputAction::key(0, 9)}, {3, InputAction::key(0, 8)}})},
    };
}

// Puts both results into one variant, so a single comparison covers them and a plan can never
// equal a refusal.
Outcome outcome(const std::expected<InputPlan, InputRefusal>& result) {
    if (result) return *result;
    return result.error();
}

}  // namespace

TEST(InputPlanning, Cases) {
    for (const Case& c : cases()) {
        // Adds the name of the case to a failure message, as the line number is the same for all
        // of them.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.layout.plan(c.batch, c.table, c.keeping)), c.expected);
    }
}

TEST(InputPlanning, PlannedReportsEveryRefusalAsInvalidValue) {
    const InputLayout layout = mouse();
    // These three entries fail for different reasons: the last required left click, an unknown
    // slot and an action that is not offered. The caller of planned sees the same error for each
    // and needs plan to tell them apart.
    EXPECT_EQ(layout.planned({1, right}, table(1), {}).error(), PeripheralError::invalidValue);
    EXPECT_EQ(layout.planned({99, right}, table(1), {}).error(), PeripheralError::invalidValue);
    EXPECT_EQ(layout.planned({3, forward}, table(1), {}).error(), PeripheralError::invalidValue);
    EXPECT_EQ(layout.planned({3, forward}, table(1), {{3, forward}}), writes({{3, forward}}));
    // A locked slot is no error here. The plan has no writes and carries the skipped flag.
    EXPECT_EQ(layout.planned({5, right}, table(1), {}), writes({}, true));
}

TEST(InputPlanning, AllowsNeedsOfferUnlockedAndAPlan) {
    const InputLayout layout = mouse();
    EXPECT_TRUE(layout.allows({3, right}, table(1)));
    // Planning would only skip it, but a locked slot is not allowed.
    EXPECT_FALSE(layout.allows({5, right}, table(1)));
    // The same entry is allowed in layer 11, because a layer of a profile locks nothing.
    EXPECT_TRUE(layout.allows({5, right}, table(11)));
    EXPECT_FALSE(layout.allows({3, forward}, table(1)));
    // From here on the action is offered and the slot is not locked, so the answer comes from
    // planning alone.
    EXPECT_FALSE(layout.allows({1, right}, table(1)));  // the last left click
    EXPECT_FALSE(layout.allows({2, left}, table(1)));   // a second left click
    EXPECT_FALSE(layout.allows({4, right}, table(1)));  // not in the table
}
