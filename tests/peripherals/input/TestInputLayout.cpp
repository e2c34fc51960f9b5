/*
 * Checks what a layout answers about its sets, slot names, locks, offered actions, starting
 * actions, display sections and requirements. Most tests begin with the fields built below, alter
 * a copy where needed and hand it to the constructor, which filters the choices once. Many answers
 * depend on the set asked about, because a layer is judged through the profile it belongs to. The
 * larger tests are tables of rows, each with a text that names the failing case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peripherals/input/InputLayout.h"
#include "tests/peripherals/InputPrinting.h"
#include "tests/peripherals/MouseInputs.h"

using namespace cobaltine;

namespace {

using ActionKind = InputAction::Kind;
using SetKind = InputSet::Kind;
using Requirement = InputLayout::Requirement;

using cobaltine::testing::left;
using cobaltine::testing::right;

// Two profiles with layers, a layer without a profile and one that is its own parent.
std::vector<InputSet> sets() {
    // Ordinals repeat under different parents, as 11 and 21 are both the first layer of their
    // profile, so only the id identifies a set.
    return {{.id = 1, .kind = SetKind::profile, .ordinal = 1},
            {.id = 2, .kind = SetKind::profile, .ordinal = 2, .label = "Work"},
            {.id = 11, .kind = SetKind::layer, .ordinal = 1, .parent = 1},
            {.id = 12, .kind = SetKind::layer, .ordinal = 2, .parent = 1},
            {.id = 21, .kind = SetKind::layer, .ordinal = 1, .parent = 2},
            {.id = 30, .kind = SetKind::layer, .ordinal = 5},
            {.id = 31, .kind = SetKind::layer, .ordinal = 6, .parent = 31}};
}

// Returned by value, so a test can change its copy without touching the others. Three details
// matter below: dpiHeld is editable but has no range, right stands before left in the choices, and
// slot 3 has no label.
InputLayout::Fields fields() {
    return {
        .sets = sets(),
        .slots = {1, 2, 3, 4, 5},
        .editable = {ActionKind::mouse, ActionKind::key, ActionKind::holdTap, ActionKind::layerHold,
                     ActionKind::layerToggle, ActionKind::dpiHeld, ActionKind::disabled},
        .locked = {5},
        .labels = {{1, {SlotLabel::left}}, {4, {SlotLabel::side, 1}}},
        .choices = {InputAction::disabled(), right, left, InputAction::key(0, 9)},
        .keys = {0x04, 0x05},
        .modifier = 0x02,
        .unlabeled = {12},
    };
}

// The values form a grid from 100 to 1000 in steps of 100, with 400 as the starting value.
InputLayout withHeldDPI() {
    InputLayout::Fields f = fields();
    f.heldDPI = Adjustable(400, ClosedRange{100, 1000}, 100, Adjustable::Unit::level);
    return InputLayout(std::move(f));
}

// Reduces sets to their ids, so that a comparison covers membership and order and nothing else.
std::vector<int> ids(const std::vector<InputSet>& sets) {
    std::vector<int> result;
    for (const InputSet& s : sets)
        result.push_back(s.id);
    return result;
}

}  // namespace

TEST(InputLayout, ConstructorDropsProfileChoicesWithoutProfile) {
    InputLayout::Fields f = fields();
    f.choices = {InputAction::profile(1), InputAction::profile(11), InputAction::disabled(),
                 InputAction::profile(3), InputAction::profile(2)};
    const InputLayout layout(std::move(f));
    // 11 is a layer, not a profile; 3 is no set at all.
    EXPECT_EQ(layout.choices(), (std::vector{InputAction::profile(1), InputAction::disabled(),
                                             InputAction::profile(2)}));
    // fields() returns the filtered choices and not the ones passed in, so a layout rebuilt from
    // them starts out with the same list.
    EXPECT_EQ(layout.fields().choices, layout.choices());
}

TEST(InputLayout, InaccessibleAndEmpty) {
    const InputLayout& inaccessible = InputLayout::inaccessible();
    // The inaccessible layout has no sets or slots either, yet it does not count as empty. It
    // differs from default fields only in the two flags compared below.
    EXPECT_FALSE(inaccessible.isEmpty());
    EXPECT_FALSE(inaccessible.isAccessible());
    EXPECT_TRUE(inaccessible.allowsModifiers());
    EXPECT_FALSE(inaccessible.isSoftware());
    EXPECT_EQ(inaccessible.fields(),
              (InputLayout::Fields{.isAccessible = false, .allowsModifiers = true}));

    EXPECT_TRUE(InputLayout({}).isEmpty());
    EXPECT_FALSE(InputLayout(fields()).isEmpty());

    InputLayout active(fields());
    EXPECT_EQ(active, InputLayout(fields()));
    // The active set can be changed after construction and takes part in equality, so two layouts
    // with the same fields otherwise stop being equal here.
    active.setActiveSet(2);
    EXPECT_EQ(active.activeSet(), 2);
    EXPECT_NE(active, InputLayout(fields()));
}

TEST(InputLayout, CommonKeys) {
    const auto& keys = InputLayout::commonKeys();
    // The checked positions fit four ascending runs: 0x04 to 0x31 is 46 keys, 0x33 to 0x38 is 6,
    // 0x39 to 0x52 is 26 and 0x68 to 0x73 is 12, together 90.
    ASSERT_EQ(keys.size(), 90u);
    EXPECT_EQ(keys.front(), 0x04);
    EXPECT_EQ(keys[45], 0x31);
    EXPECT_EQ(keys[46], 0x33);  // the non-US hash key 0x32 is left out
    EXPECT_EQ(keys[51], 0x38);
    EXPECT_EQ(keys[52], 0x39);
    EXPECT_EQ(keys[77], 0x52);
    EXPECT_EQ(keys[78], 0x68);
    EXPECT_EQ(keys.back(), 0x73);
}

TEST(InputLayout, SetQueries) {
    const InputLayout layout(fields());
    // profileOf gives the parent of a layer and otherwise the number it was asked about. That
    // includes 99, which is no set, so a result does not prove that the set exists.
    EXPECT_EQ(layout.profileOf(11), 1);
    EXPECT_EQ(layout.profileOf(2), 2);
    EXPECT_EQ(layout.profileOf(30), 30);
    EXPECT_EQ(layout.profileOf(99), 99);
    EXPECT_EQ(ids(layout.layers()), (std::vector{11, 12, 21, 30, 31}));
    EXPECT_EQ(ids(layout.layersOf(1)), (std::vector{11, 12}));
    // A layer without a parent has no layers and is not counted as its own. An unknown set gives
    // an empty list too.
    EXPECT_TRUE(layout.layersOf(30).empty());
    EXPECT_TRUE(layout.layersOf(99).empty());
    EXPECT_EQ(layout.ordinalOf(12), 2);
    // Unlike profileOf, this has no number to fall back on and returns nothing for an unknown set.
    EXPECT_FALSE(layout.ordinalOf(99).has_value());
}

TEST(InputLayout, SlotNamesAndLocks) {
    const InputLayout layout(fields());
    EXPECT_EQ(layout.nameOf(1, std::nullopt), (SlotName{SlotLabel::left}));
    // Names belong to slots and not to sets, so a layer shows the same name as its profile unless
    // the layer is listed as unlabeled.
    EXPECT_EQ(layout.nameOf(4, 11), (SlotName{SlotLabel::side, 1}));
    EXPECT_FALSE(layout.nameOf(1, 12).has_value());  // set 12 shows no names
    // Slot 3 exists but has no label, which gives no name instead of an error.
    EXPECT_FALSE(layout.nameOf(3, 1).has_value());

    EXPECT_TRUE(layout.isLocked(5, 1));
    EXPECT_FALSE(layout.isLocked(5, 11));  // a layer of a profile locks nothing
    EXPECT_TRUE(layout.isLocked(5, 30));   // a layer of no profile is top-level
    EXPECT_TRUE(layout.isLocked(5, 31));   // and so is a layer that is its own parent
    EXPECT_TRUE(layout.isLocked(5, 99));
    EXPECT_FALSE(layout.isLocked(4, 1));
}

// The result is the parametrized kinds that are also editable. mouse and disabled are editable but
// take no parameters, layerSwitch is not editable, and dpiHeld appears only once a range is given.
TEST(InputLayout, Parametrized) {
    EXPECT_EQ(InputLayout(fields()).parametrized(),
              (std::vector{ActionKind::key, ActionKind::holdTap, ActionKind::layerHold,
                           ActionKind::layerToggle}));
    EXPECT_EQ(withHeldDPI().parametrized(),
              (std::vector{ActionKind::key, ActionKind::holdTap, ActionKind::layerHold,
                           ActionKind::layerToggle, ActionKind::dpiHeld}));
}

TEST(InputLayout, Offers) {
    const InputLayout plain(fields());
    const InputLayout held = withHeldDPI();
    InputLayout::Fields modifiersAllowed = fields();
    modifiersAllowed.allowsModifiers = true;
    const InputLayout modifiers(std::move(modifiersAllowed));

    // The layout is held by reference, so the layouts above have to outlive the rows.
    struct Row {
        const char* what;
        const InputLayout& layout;
        InputAction action;
        int set;
        bool offered;
    };
    // An action first needs an editable kind. Kinds without parameters must then be a listed
    // choice, while the others have rules of their own. From set 12, layer 11 passes because both
    // belong to profile 1. Set 30 has no layers under it, so layer 7 passes although no such set
    // exists. For held DPI, 800 = 100 + 7 * 100 is on the grid, 850 falls between two steps and
    // 1100 is above the upper end.
    const std::vector<Row> rows{
        {"kind not editable", plain, InputAction::macro(1), 1, false},
        {"listed choice", plain, right, 1, true},
        {"choice not listed", plain, InputAction::mouse(MouseButton::back), 1, false},
        {"parametrized kind needs no choice", plain, InputAction::key(0, 0x2C), 1, true},
        {"key with modifiers", plain, InputAction::key(1, 4), 1, false},
        {"key with modifiers allowed", modifiers, InputAction::key(1, 4), 1, true},
        {"holdTap modifiers are not limited", plain, InputAction::holdTap(1, 4), 1, true},
        {"layer of the profile", plain, InputAction::layerHold(12), 1, true},
        {"layer of the profile, from a sibling", plain, InputAction::layerToggle(11), 12, true},
        {"layer of another profile", plain, InputAction::layerHold(21), 1, false},
        {"any number when the profile has no layers", plain, InputAction::layerHold(7), 30, true},
        {"layer kind not editable", plain, InputAction::layerSwitch(11), 1, false},
        {"held DPI without a range", plain, InputAction::dpiHeld(400), 1, false},
        {"held DPI on the grid", held, InputAction::dpiHeld(800), 1, true},
        {"held DPI off the grid", held, InputAction::dpiHeld(850), 1, false},
        {"held DPI outside the range", held, InputAction::dpiHeld(1100), 1, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.layout.offers(row.action, row.set), row.offered) << row.what;
}

TEST(InputLayout, Initial) {
    const InputLayout plain(fields());
    const InputLayout held = withHeldDPI();
    // Leaves a layout with no keys and no default modifier, whose only sets are two layers without
    // a profile.
    InputLayout::Fields bare = fields();
    bare.keys.clear();
    bare.modifier.reset();
    bare.sets = {{.id = 40, .kind = SetKind::layer, .ordinal = 1},
                 {.id = 41, .kind = SetKind::layer, .ordinal = 2}};
    const InputLayout noKeys(std::move(bare));
    const InputLayout noSets(InputLayout::Fields{.editable = {ActionKind::layerHold}});

    // current is the action being replaced and may pass on its key usage. An expected value of
    // nullopt means that no starting action can be formed.
    struct Row {
        const char* what;
        const InputLayout& layout;
        ActionKind kind;
        InputAction current;
        int set;
        std::optional<InputAction> expected;
    };
    // A usage is taken over only from a plain key: key(1, 0x1E) becomes holdTap(0x02, 0x1E), but
    // holdTap(1, 0x1E) falls back to the first key, 0x04. A layer comes from the set's own profile
    // if it has any, so set 21 gets itself, the one layer of profile 2. Otherwise the first layer
    // other than the set is used: 11 for set 30, and 41 for set 40. The layerSwitch row shows that
    // the kind need not be editable to get a starting action.
    const std::vector<Row> rows{
        {"key keeps the usage, drops modifiers", plain, ActionKind::key, InputAction::key(5, 0x1E),
         1, InputAction::key(0, 0x1E)},
        {"key from another action takes the first key", plain, ActionKind::key, left, 1,
         InputAction::key(0, 0x04)},
        {"key without keys", noKeys, ActionKind::key, left, 40, std::nullopt},
        {"key without keys keeps the current usage", noKeys, ActionKind::key,
         InputAction::key(0, 7), 40, InputAction::key(0, 7)},
        {"holdTap takes the default modifier", plain, ActionKind::holdTap,
         InputAction::key(1, 0x1E), 1, InputAction::holdTap(0x02, 0x1E)},
        {"holdTap does not keep a holdTap's usage", plain, ActionKind::holdTap,
         InputAction::holdTap(1, 0x1E), 1, InputAction::holdTap(0x02, 0x04)},
        {"holdTap without a default modifier", noKeys, ActionKind::holdTap, InputAction::key(0, 7),
         40, std::nullopt},
        {"layer of the profile", plain, ActionKind::layerHold, left, 1, InputAction::layerHold(11)},
        {"layer of the layer's profile", plain, ActionKind::layerToggle, left, 21,
         InputAction::layerToggle(21)},
        {"layer for a set without a profile's layers", plain, ActionKind::layerSwitch, left, 30,
         InputAction::layerSwitch(11)},
        {"another layer than the set itself", noKeys, ActionKind::layerHold, left, 40,
         InputAction::layerHold(41)},
        {"no layer at all", noSets, ActionKind::layerHold, left, 1, std::nullopt},
        {"held DPI starts at the range's value", held, ActionKind::dpiHeld, left, 1,
         InputAction::dpiHeld(400)},
        {"held DPI without a range", plain, ActionKind::dpiHeld, left, 1, std::nullopt},
        {"first choice of the kind", plain, ActionKind::mouse, InputAction::disabled(), 1, right},
        {"kind without a choice", plain, ActionKind::native, left, 1, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.layout.initial(row.kind, row.current, row.set), row.expected) << row.what;
}

TEST(InputLayout, Sections) {
    InputLayout::Fields f = fields();
    // Slot 2 is in two groups, slot 4 is named twice in one, and slot 9 has no entry below.
    f.groups = {{InputGroup::Name::main, {1, 2, 3}},
                {InputGroup::Name::side, {4, 2, 6, 4}},
                {InputGroup::Name::top, {9}}};
    const InputLayout grouped(std::move(f));
    const auto a = InputAction::disabled();
    // Slot 1 appears twice with different actions, and the entries are not in slot order.
    const std::vector<InputEntry> entries{{6, a}, {3, a},     {8, a}, {1, left},
                                          {2, a}, {1, right}, {4, a}, {7, a}};
    // A group follows its own slot order and takes the first entry of each slot, so (1, left) is
    // shown and (1, right) lands in no section. Slot 2 stays with main, the first group to name
    // it, and slot 4 appears once. The top group gets no section because it would be empty. Slots
    // 8 and 7 are in no group and keep the order of the entries.
    EXPECT_EQ(grouped.sections(entries), (std::vector<InputSection>{
                                             {InputGroup::Name::main, {{1, left}, {2, a}, {3, a}}},
                                             {InputGroup::Name::side, {{4, a}, {6, a}}},
                                             {std::nullopt, {{8, a}, {7, a}}},
                                         }));
    // Every entry lands in a group: no section without group.
    EXPECT_EQ(grouped.sections({{2, a}}),
              (std::vector<InputSection>{{InputGroup::Name::main, {{2, a}}}}));

    const InputLayout plain(fields());
    // Without groups the entries pass through unchanged in one unnamed section, with both entries
    // for slot 1.
    EXPECT_EQ(plain.sections(entries), (std::vector<InputSection>{{std::nullopt, entries}}));
    // No entries give no sections at all, not one empty section.
    EXPECT_TRUE(plain.sections({}).empty());
    EXPECT_TRUE(grouped.sections({}).empty());
}

TEST(InputLayout, RequirementIsMet) {
    // A requirement is built from an exact action, which also fixes its kind, or from a kind
    // alone, which leaves action() empty. The second argument is the sets it holds in.
    const Requirement click(left, {1});
    const Requirement anyKey(ActionKind::key, {});
    EXPECT_EQ(click.kind(), ActionKind::mouse);
    EXPECT_EQ(click.action(), left);
    EXPECT_FALSE(anyKey.action().has_value());

    EXPECT_FALSE(click.isMet({}));
    EXPECT_FALSE(anyKey.isMet({}));
    // The slot does not matter: the left click on slot 4 is enough.
    EXPECT_TRUE(click.isMet({{3, right}, {4, left}}));
    EXPECT_FALSE(click.isMet({{3, right}}));  // the kind alone is not the action
    // isMet looks at the entries alone. anyKey names no sets and is still met, so checking the set
    // is up to the caller.
    EXPECT_TRUE(anyKey.isMet({{3, right}, {9, InputAction::key(2, 0x39)}}));
    // A holdTap includes a key usage but is a different kind, so it does not count as a key.
    EXPECT_FALSE(anyKey.isMet({{3, InputAction::holdTap(0, 4)}}));
}
