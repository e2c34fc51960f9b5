/*
 * Checks the rules laid over an input layout so that an edit cannot remove the last primary click
 * and no profile moves are offered where there is nothing to switch to. The tests build a small
 * layout from shared helpers, derive a guarded or locked layout from it, and compare its contents
 * or the plan it makes for a table of slots. A plan depends on three things together: the layout's
 * rules, the set the table belongs to, and what its slots hold now.
 */
#include <gtest/gtest.h>

#include "peripherals/input/InputLayout.h"
#include "peripherals/input/Recognition.h"
#include "tests/peripherals/InputPrinting.h"
#include "tests/peripherals/MouseInputs.h"

using namespace cobaltine;
using K = InputAction::Kind;
using Requirement = InputLayout::Requirement;

namespace cobaltine {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// type it prints, not in the unnamed one below.
inline void PrintTo(const InputLayout::Requirement& r, std::ostream* os) {
    *os << toText(r.kind());
    if (r.action()) *os << " " << describe(*r.action());
    *os << " in " << r.sets().size() << " sets";
}
}  // namespace cobaltine

namespace {

using cobaltine::testing::left;
using cobaltine::testing::right;
const InputAction fn = InputAction::named(KeyFunction::fn);
const InputAction next = InputAction::device(DeviceAction::profileNext);
const InputAction previous = InputAction::device(DeviceAction::profilePrevious);
const InputAction cycle = InputAction::device(DeviceAction::profileCycle);
const InputAction dpiUp = InputAction::device(DeviceAction::dpiUp);

InputSet profile(int id) {
    return InputSet{id, InputSet::Kind::profile, id, {}, {}};
}
// The parent is the id of the profile set the layer belongs to; it may be absent.
InputSet layer(int id, std::optional<int> parent) {
    return InputSet{id, InputSet::Kind::layer, id, {}, parent};
}

InputLayout::Fields mouse(std::vector<InputSet> sets) {
    InputLayout::Fields f;
    f.sets = std::move(sets);
    f.slots = {1, 2, 3};
    // Keys are an editable kind although no key is among the choices, which lets the planning test
    // below tell a proven kind from an offered action.
    f.editable = {K::mouse, K::device, K::profile, K::key};
    f.choices = {left,
                 right,
                 dpiUp,
                 next,
                 previous,
                 cycle,
                 InputAction::profile(1),
                 InputAction::profile(2)};
    return f;
}

ProfileState profiles(std::vector<int> selectable, std::vector<int> creatable) {
    ProfileState p;
    p.selectable = std::move(selectable);
    p.creatable = std::move(creatable);
    return p;
}

}  // namespace

TEST(GuardRules, RequirementsKeepAPrimaryClickAndTheFnKey) {
    // A single drawn key is enough for the layout to get the Fn rule.
    const KeyboardArrangement drawing{{{.slot = 4}}, {}, {}, {}};
    struct Case {
        const char* what;
        InputLayout::Fields fields;
        bool hasPointer;
        std::vector<Requirement> added;
    };
    auto existing = [](std::vector<Requirement> required) {
        auto f = mouse({profile(1), profile(2)});
        f.required = std::move(required);
        return f;
    };
    auto keyboard = [&](std::vector<InputSet> sets) {
        auto f = mouse(std::move(sets));
        f.arrangement = drawing;
        return f;
    };
    // Requirements name profile sets only: with profiles 1 and 2 and layer 3, the left click is
    // required in {1, 2}. A left click requirement that exists for {1} is left alone and not
    // widened to 2.
    const Case cases[] = {
        {"mouse with two profiles",
         mouse({profile(1), profile(2), layer(3, 1)}),
         true,
         {Requirement(left, {1, 2})}},
        {"left click already required somewhere", existing({Requirement(left, {1})}), true, {}},
        {"a kind requirement does not count",
         existing({Requirement(K::mouse, {1, 2})}),
         true,
         {Requirement(left, {1, 2})}},
        {"keyboard", keyboard({profile(1)}), false, {Requirement(fn, {1})}},
        {"keyboard with a pointer",
         keyboard({profile(1)}),
         true,
         {Requirement(left, {1}), Requirement(fn, {1})}},
        {"only layers", mouse({layer(1, std::nullopt), layer(2, std::nullopt)}), true, {}},
        {"no sets", mouse({}), true, {}},
        {"neither pointer nor drawing", mouse({profile(1)}), false, {}},
    };
    for (const auto& c : cases) {
        const InputLayout layout(c.fields);
        const InputLayout guarded = layout.guarded(c.hasPointer, std::nullopt);
        // Added requirements come after the existing ones, the left click before Fn, and the
        // comparison depends on that order.
        std::vector<Requirement> expected = c.fields.required;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(guarded.required(), expected) << c.what;
        // Nothing else changes.
        InputLayout::Fields rest = guarded.fields();
        // With the old requirements put back, the whole layout must equal the one it came from,
        // which covers every field the comparison looks at.
        rest.required = c.fields.required;
        EXPECT_EQ(InputLayout(rest), layout) << c.what;
    }
}

TEST(GuardRules, ProfileSwitchingNeedsASecondProfile) {
    const InputLayout layout(mouse({profile(1), profile(2)}));
    const std::vector<InputAction> all = layout.choices();
    // The direct picks of profile 1 and 2 go too, along with next, previous and cycle.
    const std::vector<InputAction> withoutSwitching{left, right, dpiUp};
    struct Case {
        const char* what;
        std::optional<ProfileState> profiles;
        std::vector<InputAction> choices;
    };
    // Selectable and creatable profiles are counted together without duplicates: {1} and {1} make
    // one, {1} and {2} make two. An absent state is not the same as an empty one: it says nothing,
    // so the choices stay.
    const Case cases[] = {
        {"no profile state keeps them", std::nullopt, all},
        {"one distinct profile", profiles({1}, {1}), withoutSwitching},
        {"nothing reachable", profiles({}, {}), withoutSwitching},
        {"one selectable, one creatable", profiles({1}, {2}), all},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.guarded(false, c.profiles).choices(), c.choices) << c.what;
    EXPECT_EQ(InputLayout::profileMoves(), (std::vector{next, previous, cycle}));
}

TEST(GuardRules, GuardedLayoutKeepsTheLeftClickReachable) {
    const InputLayout guarded = InputLayout(mouse({profile(1), profile(2)})).guarded(true, {});
    const InputTable table{1, {{1, left}, {2, right}, {3, dpiUp}}};
    // Removing the only left click is refused; moving it in one batch is not.
    EXPECT_EQ(guarded.plan({{1, right}}, table, {}).error(), InputRefusal::required(left));
    // The end state of the batch counts, not each change: slot 1 loses the left click while slot 2
    // gains it.
    EXPECT_TRUE(guarded.plan({{1, right}, {2, left}}, table, {}).has_value());
    // A profile without a left click is left as it is.
    const InputTable none{2, {{1, right}, {2, right}, {3, dpiUp}}};
    // The requirement guards against losing a left click. Set 2 has none to lose, and refusing
    // here would block every edit that does not add one.
    EXPECT_TRUE(guarded.plan({{1, dpiUp}}, none, {}).has_value());
}

TEST(GuardRules, LockingThePrimaryClick) {
    auto fields = mouse({profile(1), layer(2, 1)});
    fields.required = {Requirement(left, {1})};
    const InputLayout layout(fields);
    const InputLayout locked = layout.lockingPrimaryClick(1);
    EXPECT_EQ(locked.locked(), std::set{1});
    EXPECT_EQ(locked.required(), layout.required());
    EXPECT_EQ(locked.choices(), layout.choices());

    const InputTable top{1, {{1, left}, {2, right}, {3, dpiUp}}};
    const auto plan = locked.plan({{1, right}}, top, {});
    // A locked slot is not an error, unlike the refusal of a guarded layout: the plan succeeds,
    // writes nothing and reports the skip.
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->skippedLocked);
    EXPECT_TRUE(plan->writes.empty());
    // A layer of the profile locks nothing.
    const InputTable onLayer{2, top.entries};
    EXPECT_EQ(locked.plan({{1, right}}, onLayer, {})->writes,
              (std::vector<InputEntry>{{1, right}}));
}

TEST(GuardRules, PlanningProvenEntries) {
    const InputLayout layout(mouse({profile(1)}));
    const InputTable table{1, {{1, left}, {2, right}, {3, dpiUp}}};
    // Proven are one single action, the right click, and the whole kind of keys.
    const ProvenActions proven({right}, {K::key}, Provenance::device());
    const InputEntry key{3, InputAction::key(0, 4)};
    const InputEntry middle{3, InputAction::mouse(MouseButton::middle)};

    struct Case {
        const char* what;
        InputEntry entry;
        std::vector<InputEntry> keeping;
        std::optional<InputPlan> plan;
    };
    // Being offered is not enough: the left click is among the layout's choices but not proven, so
    // it is refused. A kept entry lets an unproven action through only if slot and action both
    // match: the middle click on slot 3 passes when {3, middle} is kept, not when {3, right} is.
    // Slot 9 fails because the layout has only 1 to 3.
    const Case cases[] = {
        {"proven kind", key, {}, InputPlan{{key}, false}},
        {"proven action", {3, right}, {}, InputPlan{{{3, right}}, false}},
        {"not proven", {3, left}, {}, std::nullopt},
        {"not proven but kept (and not offered)", middle, {middle}, InputPlan{{middle}, false}},
        {"kept with another action", middle, {{3, right}}, std::nullopt},
        {"proven kind, unknown slot", {9, InputAction::key(0, 4)}, {}, std::nullopt},
        {"proven, on the left click without a guard",
         {1, InputAction::key(0, 4)},
         {},
         InputPlan{{{1, InputAction::key(0, 4)}}, false}},
    };
    for (const auto& c : cases) {
        const auto result = layout.planned(c.entry, table, proven, c.keeping);
        if (c.plan)
            EXPECT_EQ(result, *c.plan) << c.what;
        else
            EXPECT_EQ(result.error(), PeripheralError::invalidValue) << c.what;
    }
    // Guarded, the last left click cannot leave even for a proven action.
    const InputLayout guarded = layout.guarded(true, std::nullopt);
    // The same entry passed in the last case above; only the guard makes the difference.
    EXPECT_EQ(guarded.planned({1, InputAction::key(0, 4)}, table, proven, {}).error(),
              PeripheralError::invalidValue);
}

TEST(GuardRules, HelpersAndRecognition) {
    auto f = mouse({profile(1), layer(5, 1), profile(7)});
    EXPECT_EQ(InputLayout(f).profileSets(), (std::vector{1, 7}));
    EXPECT_FALSE(InputLayout(f).offersNative());
    // Native is offered through the editable kinds alone; the choices are unchanged.
    f.editable.insert(K::native);
    EXPECT_TRUE(InputLayout(f).offersNative());

    EXPECT_EQ(Recognition::of(true, false), Recognition::table);
    // When both flags are set, the first one decides.
    EXPECT_EQ(Recognition::of(true, true), Recognition::table);
    EXPECT_EQ(Recognition::of(false, true), Recognition::protocolDeclared);
    EXPECT_EQ(Recognition::of(false, false), Recognition::unknown);
    EXPECT_TRUE(Recognition::protocolDeclared.isRecognized());
    EXPECT_FALSE(Recognition::unknown.isRecognized());
}
