/*
 * Pins the value types that describe inputs: action kinds with their texts and parameters, the
 * enumerations an action can carry, equality and hashing, the replacement of one table entry, the
 * extent of a keyboard drawing, and the identity of slot names, sets and switch states. The tests
 * share no fixture, so each builds its own values and can run alone. Enumerations go through
 * common helpers: allCases for order and size, fromText and toText for names, fromRawValue and
 * rawValue for numeric codes. A case that is added, moved or renamed is therefore likely to need a
 * change here too.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "peripherals/device/SwitchState.h"
#include "peripherals/input/ConsumerUsage.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputGroup.h"
#include "peripherals/input/InputSet.h"
#include "peripherals/input/InputTable.h"
#include "peripherals/input/KeyboardArrangement.h"
#include "peripherals/input/SlotLabel.h"
#include "peripherals/input/SlotName.h"
#include "peripherals/input/SystemControl.h"
#include "tests/peripherals/InputPrinting.h"

using namespace cobaltine;
using ActionKind = InputAction::Kind;

// Text lookup is case-sensitive and takes whole names, so a capitalised, shortened or empty text
// gives no value instead of a near match.
TEST(InputAction, KindTextsAreExactCaseNames) {
    EXPECT_EQ(fromText<ActionKind>("layerHold"), ActionKind::layerHold);
    EXPECT_FALSE(fromText<ActionKind>("LayerHold").has_value());
    EXPECT_FALSE(fromText<ActionKind>("layer").has_value());
    EXPECT_FALSE(fromText<ActionKind>("").has_value());

    const auto kinds = allCases<ActionKind>();
    // Asserted, not just expected, because indexes 8 and 19 below would read past the end of a
    // shorter list.
    ASSERT_EQ(kinds.size(), 20u);
    // The table order is the declaration order, which hashing and the editor rely on.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(std::to_underlying(kinds[i]), i) << toText(kinds[i]);
    // The loop compares positions with numbers, so two cases swapped in both the enumeration and
    // its table would still pass it. These two names tie positions to meanings.
    EXPECT_EQ(toText(kinds[8]), "holdTap");
    EXPECT_EQ(toText(kinds[19]), "vendor");

    // Arrays compare element by element, so this fixes the order as well as the membership. A
    // layout reports its parametrized kinds in the same order.
    EXPECT_EQ(InputAction::parametrizedKinds,
              (std::array{ActionKind::key, ActionKind::holdTap, ActionKind::layerHold,
                          ActionKind::layerToggle, ActionKind::layerSwitch, ActionKind::dpiHeld}));
}

// A size next to one known position notices an added or removed case without spelling out the
// whole enumeration.
TEST(InputAction, ParameterEnumerations) {
    EXPECT_EQ(allCases<MouseButton>().back(), MouseButton::forward);
    EXPECT_EQ(allCases<ScrollDirection>().size(), 4u);
    EXPECT_EQ(allCases<WheelRole>().front(), WheelRole::dpi);
    EXPECT_EQ(allCases<DeviceAction>().size(), 11u);
    EXPECT_EQ(toText(allCases<DeviceAction>()[3]), "dpiHold");
    EXPECT_EQ(allCases<KeyFunction>().size(), 23u);
    EXPECT_EQ(toText(allCases<KeyFunction>().back()), "batteryLevel");
    EXPECT_EQ(fromText<KeyFunction>("macPrintScreen"), KeyFunction::macPrintScreen);
    EXPECT_EQ(allCases<SlotLabel>().size(), 20u);
    EXPECT_EQ(toText(allCases<SlotLabel>()[11]), "behindWheel1");
    EXPECT_EQ(allCases<InputGroup::Name>().size(), 16u);
    EXPECT_EQ(toText(allCases<InputGroup::Name>()[7]), "keyFunctions");
    EXPECT_FALSE(fromText<InputGroup::Name>("WASD").has_value());
}

// A raw code converts only if it is a listed case. 0x80 lies directly below powerDown at 0x81 and
// is refused, although it is in no way out of range for the number type.
TEST(InputAction, UsageCodedEnumerationsTakeOnlyListedCodes) {
    EXPECT_EQ(fromRawValue<SystemControl>(0x82), SystemControl::sleep);
    EXPECT_FALSE(fromRawValue<SystemControl>(0x80).has_value());
    EXPECT_FALSE(fromRawValue<SystemControl>(0x84).has_value());
    // A wider number is not cut down to a listed code.
    EXPECT_FALSE(fromRawValue<SystemControl>(0x182).has_value());
    EXPECT_EQ(rawValue(SystemControl::powerDown), 0x81);

    EXPECT_EQ(fromRawValue<ConsumerUsage>(0xCD), ConsumerUsage::playPause);
    EXPECT_FALSE(fromRawValue<ConsumerUsage>(0xCE).has_value());
    // Cut to 16 bits, 0x100CD would become 0xCD and pass as playPause, so the code has to be
    // compared before any narrowing.
    EXPECT_FALSE(fromRawValue<ConsumerUsage>(0x100CD).has_value());
    EXPECT_EQ(rawValue(ConsumerUsage::volumeDown), 0xEA);
    EXPECT_EQ(allCases<ConsumerUsage>().size(), 9u);
    EXPECT_EQ(allCases<ConsumerUsage>().front(), ConsumerUsage::brightnessUp);

    // Order counts in both lists. They hold 6 + 2 = 8 different usages of the 9 that exist, so one
    // usage belongs to neither list.
    EXPECT_EQ(consumerPlayback, (std::array{ConsumerUsage::playPause, ConsumerUsage::next,
                                            ConsumerUsage::previous, ConsumerUsage::volumeUp,
                                            ConsumerUsage::volumeDown, ConsumerUsage::mute}));
    EXPECT_EQ(consumerScreen,
              (std::array{ConsumerUsage::brightnessUp, ConsumerUsage::brightnessDown}));
}

// The list holds actions that differ pairwise in kind or in parameter, so equality may hold only
// between an element and itself.
TEST(InputAction, EqualityAndHashingGoByCaseAndParameters) {
    const std::vector<InputAction> distinct{
        InputAction::key(0, 4),
        InputAction::key(2, 4),      // same kind, other modifiers
        InputAction::holdTap(2, 4),  // same numbers, other kind
        InputAction::layerHold(3),
        InputAction::layerToggle(3),  // same number, other kind
        InputAction::macro(3),
        InputAction::media(0xCD),
        InputAction::media(0x1CD),  // codes outside ConsumerUsage stay representable
        InputAction::vendor("a", {1, 2}),
        InputAction::vendor("a", {1, 3}),  // same label, other bytes
        InputAction::vendor("b", {1, 2}),
        InputAction::disabled(),
        InputAction::native(),
        InputAction::mouse(MouseButton::left),
        InputAction::scroll(ScrollDirection::left),
        InputAction::systemControl(SystemControl::sleep),
    };
    // Goes through all ordered pairs, 16 * 16 = 256, so a == b and b == a are both covered and
    // each action is also compared with itself.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;

    // Equal actions built apart hash alike and collapse in a hashed set.
    std::unordered_set<InputAction> set(distinct.begin(), distinct.end());
    // The set already holds these actions, so a second round has to find them again. Equal actions
    // with different hashes could be stored twice and the size would grow.
    for (const InputAction& a : distinct)
        set.insert(a);
    // This action gets its own label and bytes instead of being a copy, so it is found only if
    // hash and equality use the content of the bytes and not where they are stored.
    set.insert(InputAction::vendor("a", {1, 2}));
    EXPECT_EQ(set.size(), distinct.size());
    // The reverse is not asserted: different actions may share a hash, and equality then tells
    // them apart.
    EXPECT_EQ(std::hash<InputAction>{}(InputAction::key(2, 4)),
              std::hash<InputAction>{}(InputAction::key(2, 4)));
}

// parameter<T>() answers only for the type the action holds, so a caller has to know which type
// belongs to the kind.
TEST(InputAction, KindParametersAndParametrized) {
    const InputAction key = InputAction::key(2, 4);
    EXPECT_EQ(key.kind(), ActionKind::key);
    EXPECT_TRUE(key.isParametrized());
    EXPECT_EQ(key.parameter<InputAction::Keystroke>(), (InputAction::Keystroke{2, 4}));
    // A keystroke is a pair of modifiers and usage. Asking for an int gives nothing, not one of
    // the two numbers.
    EXPECT_FALSE(key.parameter<int>().has_value());

    EXPECT_EQ(InputAction::dpiHeld(800).parameter<int>(), 800);
    EXPECT_TRUE(InputAction::dpiHeld(800).isParametrized());
    EXPECT_TRUE(InputAction::layerSwitch(2).isParametrized());
    // Media codes are held as 16-bit numbers while a DPI value is an int, so the same question
    // needs a different type for each kind.
    EXPECT_EQ(InputAction::media(0xE9).parameter<std::uint16_t>(), 0xE9);
    EXPECT_EQ(InputAction::vendor("x", {9}).parameter<InputAction::Vendor>()->data, Bytes{9});

    // Kinds picked from a list are not parametrized, even when they carry a number.
    for (const InputAction& a :
         {InputAction::dpiStageHeld(2), InputAction::profile(1), InputAction::macro(1),
          InputAction::media(0xCD), InputAction::named(KeyFunction::fn), InputAction::disabled(),
          InputAction::vendor("v", {})})
        EXPECT_FALSE(a.isParametrized()) << describe(a);
}

TEST(InputTable, ApplyingChangesOnlyThatSlot) {
    const InputTable table{3,
                           {{1, InputAction::mouse(MouseButton::left)},
                            {2, InputAction::mouse(MouseButton::right)},
                            {5, InputAction::disabled()}}};
    // applying returns a changed copy: the set number and the order of the entries stay, and slot
    // 2 alone gets a new action. The source table is const and is used again below.
    const InputTable changed = table.applying({2, InputAction::key(0, 4)});
    EXPECT_EQ(changed, (InputTable{3,
                                   {{1, InputAction::mouse(MouseButton::left)},
                                    {2, InputAction::key(0, 4)},
                                    {5, InputAction::disabled()}}}));
    // A slot the table lacks is not added.
    EXPECT_EQ(table.applying({4, InputAction::key(0, 4)}), table);
    // The set number is part of equality, so identical entries for set 3 and set 4 are different
    // tables.
    EXPECT_NE(table, (InputTable{4, table.entries}));
}

TEST(KeyboardArrangement, SlotsAndExtent) {
    // Without keys and clusters there is no edge to measure, and the extent is 0.
    const KeyboardArrangement empty;
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(empty.height(), 0);
    EXPECT_TRUE(empty.slots().empty());

    // A cluster counts one unit high whatever its size.
    KeyboardArrangement dial;
    dial.clusters.push_back({.slots = {7, 8}, .x = 1, .y = 3, .width = 2.5, .size = 2.5});
    // The height is y 3 + 1 = 4, not 3 + 2.5 = 5.5, while the width does use the cluster's own: 1
    // + 2.5 = 3.5.
    EXPECT_EQ(dial.height(), 4);
    EXPECT_EQ(dial.width(), 3.5);

    KeyboardArrangement board{
        .keys = {{.slot = 0x29, .x = 0, .y = 0},
                 {.slot = 0x28, .x = 13.5, .y = 1, .width = 1.5, .height = 2, .lowerInset = 0.25}},
        .clusters =
            {{.slots = {100, 101}, .x = 16, .y = 0, .width = 1.25, .size = 1, .isDial = true},
             {.slots = {102}, .x = 16, .y = 1.5, .width = 1, .size = 1}},
    };
    // Keys come first in their given order, then the slots of each cluster. Nothing is sorted, as
    // 0x29 stays ahead of 0x28.
    EXPECT_EQ(board.slots(), (std::vector<int>{0x29, 0x28, 100, 101, 102}));
    // The farthest right edge counts: the keys reach 13.5 + 1.5 = 15, the clusters 16 + 1.25 =
    // 17.25 and 16 + 1 = 17.
    EXPECT_EQ(board.width(), 17.25);
    // The tall key reaches 1 + 2 = 3 and its lowerInset takes nothing off. The lower cluster ends
    // at 1.5 + 1 = 2.5.
    EXPECT_EQ(board.height(), 3);

    // Keys left of the origin report their own edge.
    const KeyboardArrangement shifted{.keys = {{.slot = 1, .x = -3, .y = -4}}};
    // A key is one unit wide and high by default, so the edges are -3 + 1 = -2 and -4 + 1 = -3. A
    // maximum that started from 0 would wrongly give 0 for both.
    EXPECT_EQ(shifted.width(), -2);
    EXPECT_EQ(shifted.height(), -3);
}

TEST(InputValues, NamesSetsAndSwitches) {
    EXPECT_NE((SlotName{SlotLabel::side, 1}), (SlotName{SlotLabel::side, 2}));
    // A name without a number is a value of its own and does not stand for number 1.
    EXPECT_NE((SlotName{SlotLabel::side, 1}), (SlotName{SlotLabel::side, std::nullopt}));
    std::unordered_set<SlotName> names{
        {SlotLabel::side, 1}, {SlotLabel::side, 1}, {SlotLabel::back}};
    // The repeated side name collapses, so three names leave two.
    EXPECT_EQ(names.size(), 2u);

    const InputSet profile{.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1};
    const InputSet layer{.id = 11, .kind = InputSet::Kind::layer, .ordinal = 2, .parent = 1};
    // A set may name itself as parent. isTopLevel treats that like having no parent, so a parent
    // alone does not make a set subordinate.
    const InputSet own{.id = 12, .kind = InputSet::Kind::layer, .ordinal = 3, .parent = 12};
    EXPECT_TRUE(profile.isTopLevel());
    EXPECT_FALSE(layer.isTopLevel());
    EXPECT_TRUE(own.isTopLevel());
    std::unordered_set<InputSet> sets{profile, layer, layer};
    EXPECT_EQ(sets.size(), 2u);

    EXPECT_TRUE(SwitchState().isEmpty());
    // The arguments are the value, its range, the step and the unit: 8 ms within 2 to 20 in steps
    // of 2. One setting is enough for the state to be no longer empty.
    const SwitchState debounce(
        {{SwitchSetting::debounce,
          Adjustable(8, ClosedRange{2, 20}, 2, Adjustable::Unit::milliseconds)}});
    EXPECT_FALSE(debounce.isEmpty());
    EXPECT_NE(debounce, SwitchState());
}
