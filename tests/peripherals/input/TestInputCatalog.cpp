/*
 * Checks the catalog of assignable actions and how a layout turns it into entries that are enabled
 * or not. The fixed rows come in a set group order and hold ready actions next to kinds whose
 * parameters are still open. A layout's catalog expands these rows, adds an action for each of its
 * profile sets, appends its vendor choices and marks each entry with whether the layout takes it.
 * The last test covers which set such an answer refers to when the caller names none.
 */
#include <gtest/gtest.h>

#include "peripherals/input/InputCatalog.h"
#include "peripherals/input/InputLayout.h"
#include "tests/peripherals/InputPrinting.h"

using namespace cobaltine;
using CatalogEntry = InputCatalog::Entry;
using InputCatalog::Group;
using K = InputAction::Kind;

namespace cobaltine::InputCatalog {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of the
// entry type and not in the unnamed one below. An entry that stands for a whole kind has no action
// and prints a dash.
inline void PrintTo(const CatalogEntry& e, std::ostream* os) {
    *os << toText(e.group) << " " << toText(e.kind) << " " << (e.action ? describe(*e.action) : "-")
        << (e.isEnabled ? " enabled" : "");
}
}  // namespace cobaltine::InputCatalog

namespace {

// The id doubles as the ordinal. The two empty values are the label and the parent, which makes
// the set top-level.
InputSet profileSet(int id) {
    return InputSet{id, InputSet::Kind::profile, id, {}, {}};
}

}  // namespace

TEST(InputCatalog, GroupsAndCounts) {
    EXPECT_EQ(fromText<Group>("mouse"), Group::mouse);
    EXPECT_EQ(fromText<Group>("Mouse"), std::nullopt);
    EXPECT_EQ(allCases<Group>().size(), 10u);
    EXPECT_EQ(toText(Group::other), "other");

    const auto all = InputCatalog::all();
    // Asserted because the lines below read up to index 64.
    ASSERT_EQ(all.size(), 65u);
    EXPECT_EQ(all[0], InputAction::mouse(MouseButton::left));
    EXPECT_EQ(all[1], InputAction::mouse(MouseButton::right));
    EXPECT_EQ(all[63], InputAction::disabled());
    EXPECT_EQ(all[64], InputAction::native());

    // Kinds are kept apart from actions because such a kind has no ready action to count until its
    // parameters are chosen.
    struct Counts {
        Group group;
        std::size_t actions;
        std::vector<K> kinds;
    };
    // The action counts add up to the size of all(): 6 + 7 + 9 + 3 + 23 + 9 + 3 + 1 + 2 + 2 = 65.
    // The kinds are not part of that sum.
    const Counts expected[] = {
        {Group::mouse, 6, {}},
        {Group::scroll, 7, {}},
        {Group::dpi, 9, {K::dpiHeld}},
        {Group::profiles, 3, {}},
        {Group::keyboard, 23, {K::key, K::holdTap}},
        {Group::media, 9, {}},
        {Group::system, 3, {}},
        {Group::layers, 1, {K::layerHold, K::layerToggle, K::layerSwitch}},
        {Group::audio, 2, {}},
        {Group::other, 2, {}},
    };
    const auto& rows = InputCatalog::fixed();
    // One index walks both lists below, so their lengths have to agree first.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].group, expected[i].group);
        EXPECT_EQ(rows[i].actions.size(), expected[i].actions) << toText(rows[i].group);
        EXPECT_EQ(rows[i].kinds, expected[i].kinds) << toText(rows[i].group);
    }
    // Index 2 is the dpi row and 4 the keyboard row, in the order of the table above. The held
    // stages end at 5, which is why dpiStageHeld(6) is not contained in the next test.
    EXPECT_EQ(rows[2].actions.back(), InputAction::dpiStageHeld(5));
    EXPECT_EQ(rows[4].actions.front(), InputAction::named(KeyFunction::fn));
    EXPECT_EQ(rows[4].actions.back(), InputAction::named(KeyFunction::batteryLevel));

    std::vector<std::uint16_t> codes;
    // The optional is dereferenced directly, so each media action has to carry a 16-bit code. The
    // codes are expected in ascending order.
    for (const InputAction& a : InputCatalog::media())
        codes.push_back(*a.parameter<std::uint16_t>());
    EXPECT_EQ(codes,
              (std::vector<std::uint16_t>{0x6F, 0x70, 0xB5, 0xB6, 0xB7, 0xCD, 0xE2, 0xE9, 0xEA}));
    EXPECT_EQ(InputCatalog::system(),
              (std::vector{InputAction::systemControl(SystemControl::powerDown),
                           InputAction::systemControl(SystemControl::sleep),
                           InputAction::systemControl(SystemControl::wakeUp)}));
}

TEST(InputCatalog, ContainsAndEncodable) {
    struct Case {
        InputAction action;
        bool contained;
    };
    // For kinds with open parameters the number does not matter here: layerSwitch(42) and
    // dpiHeld(12345) are contained, and whether such a layer or DPI value exists is for a layout
    // to decide. Kinds picked from a list need a listed value, so media(0x1234) fails.
    const Case cases[] = {
        {InputAction::profile(7), true},
        {InputAction::key(5, 0x2C), true},
        {InputAction::layerSwitch(42), true},
        {InputAction::dpiHeld(12345), true},
        {InputAction::device(DeviceAction::noiseCycle), true},
        {InputAction::dpiStageHeld(6), false},
        {InputAction::media(0x1234), false},
        {InputAction::macro(1), false},
        {InputAction::vendor("x", {1}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputCatalog::contains(c.action), c.contained) << describe(c.action);

    // One profile action per given set number goes ahead of all(), and the predicate then keeps
    // what it accepts. Here it accepts everything: 2 + 65 = 67.
    const auto everything =
        InputCatalog::encodable({1, 2}, [](const InputAction&) { return true; });
    ASSERT_EQ(everything.size(), 67u);
    EXPECT_EQ(everything[0], InputAction::profile(1));
    EXPECT_EQ(everything[1], InputAction::profile(2));
    EXPECT_EQ(std::vector(everything.begin() + 2, everything.end()), InputCatalog::all());
    // The single result also shows that the three fixed actions of the profiles row are not of the
    // kind profile, or they would pass this predicate as well.
    EXPECT_EQ(
        InputCatalog::encodable({3}, [](const InputAction& a) { return a.kind() == K::profile; }),
        std::vector{InputAction::profile(3)});
}

TEST(InputCatalog, CatalogOfALayout) {
    const auto vendor = InputAction::vendor("turbo", {0x0A});
    InputLayout::Fields f;
    f.sets = {profileSet(1), profileSet(2)};
    f.slots = {1};
    f.editable = {K::mouse, K::profile, K::key, K::layerHold, K::dpiHeld, K::vendor};
    f.choices = {InputAction::mouse(MouseButton::left),
                 InputAction::profile(2),
                 InputAction::profile(3),
                 InputAction::key(0, 4),
                 vendor,
                 vendor};
    // The constructor drops profile(3), since the layout has no such set. key(0, 4) stays a choice
    // but gets no entry of its own, because key is listed as a kind.
    const InputLayout layout(f);
    const auto entries = layout.catalog(std::nullopt);

    // 65 actions, 6 parametrized kinds, 2 profile actions, then the vendor choice twice.
    ASSERT_EQ(entries.size(), 75u);
    EXPECT_EQ(entries[0],
              (CatalogEntry{Group::mouse, K::mouse, InputAction::mouse(MouseButton::left), true}));
    // The kind mouse is editable but the right click is not among the choices. The entry is still
    // listed, just not enabled.
    EXPECT_EQ(entries[1], (CatalogEntry{Group::mouse, K::mouse,
                                        InputAction::mouse(MouseButton::right), false}));
    // Passing no action finds the entry that stands for a whole kind. The pair has to be in the
    // catalog, as the search result is dereferenced directly.
    const auto find = [&](K kind, std::optional<InputAction> action) {
        return *std::find_if(entries.begin(), entries.end(), [&](const CatalogEntry& e) {
            return e.kind == kind && e.action == action;
        });
    };
    // dpiHeld needs a held-DPI range as well as the kind.
    EXPECT_EQ(find(K::dpiHeld, std::nullopt),
              (CatalogEntry{Group::dpi, K::dpiHeld, std::nullopt, false}));
    // A parametrized kind needs no listed choice. key is enabled because it is editable, while
    // holdTap below is not editable and stays disabled.
    EXPECT_EQ(find(K::key, std::nullopt),
              (CatalogEntry{Group::keyboard, K::key, std::nullopt, true}));
    EXPECT_EQ(find(K::holdTap, std::nullopt),
              (CatalogEntry{Group::keyboard, K::holdTap, std::nullopt, false}));

    // The profiles row: the three moves, then one action per profile set of the layout.
    const auto profiles = std::find_if(entries.begin(), entries.end(), [](const CatalogEntry& e) {
        return e.group == Group::profiles;
    });
    // Offsets 0 to 2 are the moves, so the sets start at 3. Of the two, only profile(2) is among
    // the choices, and the keyboard row begins right after them at offset 5.
    EXPECT_EQ(profiles[3],
              (CatalogEntry{Group::profiles, K::profile, InputAction::profile(1), false}));
    EXPECT_EQ(profiles[4],
              (CatalogEntry{Group::profiles, K::profile, InputAction::profile(2), true}));
    EXPECT_EQ(profiles[5].group, Group::keyboard);

    const auto layers = std::find_if(entries.begin(), entries.end(), [](const CatalogEntry& e) {
        return e.group == Group::layers;
    });
    // A row lists its ready actions before its kinds: transparent comes first, then the three
    // layer kinds, of which layerHold alone is editable.
    EXPECT_EQ(std::vector(layers, layers + 4),
              (std::vector<CatalogEntry>{
                  {Group::layers, K::transparent, InputAction::transparent(), false},
                  {Group::layers, K::layerHold, std::nullopt, true},
                  {Group::layers, K::layerToggle, std::nullopt, false},
                  {Group::layers, K::layerSwitch, std::nullopt, false}}));

    // A repeated choice is not merged, so the same vendor action fills the last two entries.
    const CatalogEntry other{Group::other, K::vendor, vendor, true};
    EXPECT_EQ(std::vector(entries.end() - 2, entries.end()), (std::vector{other, other}));
}

TEST(InputCatalog, SetOfTheCatalog) {
    // Layer numbers are offered freely only where the profile has no layers of its own.
    InputLayout::Fields f;
    f.sets = {profileSet(4), profileSet(9), InputSet{10, InputSet::Kind::layer, 1, {}, 9}};
    f.editable = {K::layerHold};
    // No set has the number 5, so the action passes only where layer numbers are free. Profile 4
    // has no layers and takes it; profile 9 owns layer 10 and refuses it.
    const auto hold = InputAction::layerHold(5);
    EXPECT_TRUE(InputLayout(f).supports(hold, std::nullopt));  // the first set, 4
    EXPECT_FALSE(InputLayout(f).supports(hold, 9));
    // The active set now takes the place of the first one as the default, while a set named by the
    // caller still goes before it.
    f.activeSet = 9;
    EXPECT_FALSE(InputLayout(f).supports(hold, std::nullopt));
    EXPECT_TRUE(InputLayout(f).supports(hold, 4));
    f.sets.clear();
    f.activeSet.reset();
    EXPECT_TRUE(InputLayout(f).supports(hold, std::nullopt));  // set 0, a set of no profile
}
