// The input layout of Razer mice and keyboards against emulated models, the range of a held-DPI
// assignment, and the drawing of a keyboard model.
#include <algorithm>

#include <gtest/gtest.h>

#include "razer_device/ActionMapping.h"
#include "razer_device/HeldDPI.h"
#include "razer_device/KeyboardDrawing.h"
#include "tests/razer_device/EmulatedUnit.h"

namespace cobaltine::razer {
namespace {

using testing::EmulatedChannel;
using testing::EmulatedUnit;
using Model = RazerEmulator::Model;
using A = ButtonAction;
using ActionKind = InputAction::Kind;
using Key = KeyboardArrangement::Key;
using Cluster = KeyboardArrangement::Cluster;

// Taken out of a model's commands wherever a test needs a mouse that cannot list its buttons.
constexpr RazerEmulator::CommandID buttonList{0x02, 0x84};

// The Naga V3 Pro answering only some of its buttons.
Model nagaWith(const std::vector<std::uint8_t>& ids, std::set<std::uint8_t> profiles = {1}) {
    // Starts from the full wired model, so product id, DPI and commands stay those of the real
    // table entry.
    Model model = Model::nagaV3ProWired();
    // Filters in place, so the remaining buttons keep the model's own order and not that of ids.
    // Asking for 4 and 5 before 9 and 10 still yields 9 and 10 first. An id the model does not
    // have is silently ignored.
    std::erase_if(model.buttons, [&ids](const auto& button) {
        return std::ranges::find(ids, button.first) == ids.end();
    });
    model.storedProfiles = std::move(profiles);
    return model;
}

// A mouse the model table does not have, with an active profile but no button list.
Model unknownMouse(std::vector<std::pair<std::uint8_t, ButtonAction>> buttons) {
    // The base model has a button list but no active profile, so the two are swapped below: the
    // list goes out, the profile commands come in. Without the insert the mouse would have
    // neither, and inputLayout() would give no layout at all, as the last case of
    // TheActiveProfileRule shows.
    Model model = Model::withoutProductID();
    model.productID = 0x0F00;
    model.commands.erase(buttonList);
    model.commands.insert({{0x05, 0x84}, {0x05, 0x04}});
    // With the list command gone, these buttons show up only through the scan that buttonTable()
    // makes.
    model.buttons = std::move(buttons);
    return model;
}

// Unwraps two layers: the outer one is the outcome of the read, the inner one is empty for a
// device that has no layout. The check is an EXPECT because the ASSERT macros need a function
// returning void. Use it only where a layout is due; the case without one reads inputLayout()
// directly.
InputLayout layoutOf(Channel& channel) {
    auto layout = channel.inputLayout();
    EXPECT_TRUE(layout.has_value() && layout->has_value());
    return **layout;
}

// Both ends are included, so range(1, 255) holds 255 ids and leaves out 0.
std::vector<int> range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

TEST(InputLayout, AMouseHasTheSlotsGroupsAndLabelsOfTheButtonsItReports) {
    // The ids are passed in ascending order on purpose: the expected slots below differ from it,
    // which proves that the order comes from the device.
    EmulatedChannel naga(nagaWith({0x01, 0x02, 0x03, 0x04, 0x05, 0x09, 0x0A}));
    const InputLayout layout = layoutOf(naga.channel);
    // In the order the device lists them.
    EXPECT_EQ(layout.slots(), (std::vector<int>{0x01, 0x02, 0x03, 0x09, 0x0A, 0x04, 0x05}));
    EXPECT_EQ(layout.groups(), (std::vector<InputGroup>{
                                   {InputGroup::Name::main, {0x01, 0x02, 0x03, 0x09, 0x0A}},
                                   {InputGroup::Name::side2, {0x04, 0x05}},
                               }));
    EXPECT_EQ(layout.labels(), (std::map<int, SlotName>{
                                   {0x01, {SlotLabel::left}},
                                   {0x02, {SlotLabel::right}},
                                   {0x03, {SlotLabel::wheelClick}},
                                   {0x04, {SlotLabel::back}},
                                   {0x05, {SlotLabel::forward}},
                                   {0x09, {SlotLabel::scrollUp}},
                                   {0x0A, {SlotLabel::scrollDown}},
                               }));
    // The model's primary click is locked; the sets are the one stored profile.
    EXPECT_EQ(layout.locked(), std::set<int>{0x01});
    // Set ids are the stored profile numbers, and nagaWith stores profile 1 unless told otherwise.
    EXPECT_EQ(layout.sets(), (std::vector<InputSet>{{.id = 1, .ordinal = 1}}));
    EXPECT_EQ(layout.activeSet(), 1);
    EXPECT_FALSE(layout.arrangement().has_value());
    EXPECT_TRUE(layout.allowsModifiers());
    EXPECT_EQ(layout.keys(), InputLayout::commonKeys());
    // Held DPI over the model's range, starting at the current DPI.
    ASSERT_TRUE(layout.heldDPI().has_value());
    // 1600 is the DPI the emulated mouse is currently set to, and it lies inside the range, so it
    // is taken unclamped.
    EXPECT_EQ(layout.heldDPI()->value, 1600);
    EXPECT_EQ(layout.heldDPI()->bounds(), (ClosedRange{100, 30000}));
}

TEST(InputLayout, AnUnknownMouseOffersEveryIdUntilAScanFoundItsButtons) {
    EmulatedUnit unit(unknownMouse({}));
    Channel& channel = *unit.channel;
    // Must be read before buttonTable() is called, because the scan changes what the same channel
    // answers afterwards.
    const InputLayout before = layoutOf(channel);
    // Id 0 is not offered; the slots start at 1.
    EXPECT_EQ(before.slots(), range(1, 255));
    EXPECT_TRUE(before.labels().empty());
    EXPECT_TRUE(before.groups().empty());
    EXPECT_TRUE(before.locked().empty());
    EXPECT_FALSE(before.heldDPI().has_value());  // no model, no DPI range

    // A scan that found nothing leaves no slots at all.
    ASSERT_EQ(channel.buttonTable().value(), std::nullopt);
    // Empty is a different answer from the 255 ids above: once a scan has run, its result counts
    // even when it found no button.
    EXPECT_TRUE(layoutOf(channel).slots().empty());

    // Without a model, the primary click is protected where the kept original has it.
    EmulatedUnit found(
        unknownMouse({{3, A::mouse(MouseFunction::right)}, {5, A::mouse(MouseFunction::left)}}));
    // The scan alone is not enough to lock a button. The next line still sees nothing locked, and
    // the lock appears only after door() has been given this table.
    const ButtonTable table = *found.channel->buttonTable().value();
    EXPECT_EQ(layoutOf(*found.channel).locked(), std::set<int>{});
    ASSERT_TRUE(found.channel->door(table).has_value());
    const InputLayout kept = layoutOf(*found.channel);
    // The slots are now exactly the scanned ids, gaps included. The lock falls on 5, which holds
    // the left click, and not on the usual id 1.
    EXPECT_EQ(kept.slots(), (std::vector<int>{3, 5}));
    EXPECT_EQ(kept.locked(), std::set<int>{5});
}

TEST(InputLayout, ProfileChoicesFollowNativeOnlyWithMoreThanOneProfile) {
    struct Case {
        std::set<std::uint8_t> profiles;
        std::vector<InputAction> after;  // what follows native
    };
    const std::vector<Case> cases{
        {{1, 2, 3}, {InputAction::profile(1), InputAction::profile(2), InputAction::profile(3)}},
        {{1}, {}},
    };
    // Three profiles add three choices, one per profile. A single profile adds none, since there
    // is nothing to switch to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profiles.size());
        EmulatedChannel naga(nagaWith({0x01, 0x02}, c.profiles));
        const InputLayout layout = layoutOf(naga.channel);
        EXPECT_EQ(layout.sets().size(), c.profiles.size());
        // Nothing was taken away by the proven actions: the mouse's own list comes first.
        std::vector<InputAction> expected = mouseChoices();
        // Appending at the end is right only because native closes mouseChoices(), which the check
        // after the comparison pins down.
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(layout.choices(), expected);
        EXPECT_EQ(mouseChoices().back(), InputAction::native());
        // The kinds are the same in both cases: profile stays editable even where one stored
        // profile yields no profile choice.
        EXPECT_EQ(
            layout.editable(),
            (std::set<ActionKind>{ActionKind::disabled, ActionKind::mouse, ActionKind::scroll,
                                  ActionKind::key, ActionKind::media, ActionKind::device,
                                  ActionKind::dpiHeld, ActionKind::profile, ActionKind::native}));
    }
}

TEST(InputLayout, TheActiveProfileRule) {
    // Without an active profile but with a button list: set 1.
    EmulatedChannel listed(Model::withoutProductID());
    const InputLayout layout = layoutOf(listed.channel);
    // Set 1 is the fallback when the device cannot name its active profile. The store is looked at
    // after the layout has been read, and it must agree with the active set.
    EXPECT_EQ(layout.activeSet(), 1);
    EXPECT_EQ(layout.sets(), (std::vector<InputSet>{{.id = 1, .ordinal = 1}}));
    EXPECT_EQ(listed.channel.store(), 1);

    // The active profile points the store at it.
    Model two = nagaWith({0x01}, {1, 2});
    // Profile 2 is chosen because 1 is also the fallback, and a test with 1 could not tell the two
    // rules apart.
    two.activeProfile = 2;
    EmulatedChannel naga(two);
    EXPECT_EQ(layoutOf(naga.channel).activeSet(), 2);
    EXPECT_EQ(naga.channel.store(), 2);

    // Neither: no layout, and no error.
    Model neither = Model::withoutProductID();
    neither.commands.erase(buttonList);
    EmulatedChannel none(neither);
    // The outer value is there and the inner one is empty, so a missing layout is a normal answer,
    // not a failure. layoutOf would report it as a test failure.
    EXPECT_EQ(none.channel.inputLayout().value(), std::nullopt);
}

TEST(InputLayout, HeldDPIStartsAtTheCurrentDPIInsideTheRange) {
    struct Case {
        std::optional<int> dpi;
        int value;
    };
    // The range runs from 400 to 30000 with two step sizes. The held value gets the step of the
    // first pair, 50, over its whole span.
    const auto range = *DPIRange::make(400, {{10000, 50}, {30000, 100}});
    // A DPI of 100 is raised to 400 and 40000 is lowered to 30000, while 1600 stays. An unknown
    // DPI starts at the lower bound, 400.
    for (const Case& c :
         {Case{100, 400}, Case{std::nullopt, 400}, Case{1600, 1600}, Case{40000, 30000}}) {
        SCOPED_TRACE(c.value);
        const auto held = heldDPI(PointerSettings(c.dpi, std::nullopt, range));
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(*held, Adjustable(c.value, ClosedRange{400, 30000}, 50, Adjustable::Unit::level));
    }
    // A known DPI does not help without a range: there would be no bounds to adjust it in, so no
    // held DPI is offered.
    EXPECT_EQ(heldDPI(PointerSettings(1600, std::nullopt, std::nullopt)), std::nullopt);
}

TEST(InputLayout, AKeyboardHasItsKeysGroupsAndDrawing) {
    struct Case {
        std::string name;
        std::uint8_t layoutCode;
        bool isISO;
    };
    // 0x81 must give the same ANSI result as 0x01, so the code is not simply compared with one
    // value.
    for (const Case& c :
         {Case{"ANSI", 0x01, false}, Case{"ANSI 0x81", 0x81, false}, Case{"ISO", 0x02, true}}) {
        SCOPED_TRACE(c.name);
        Model model = Model::highFrequencyKeyboard();
        model.layout = c.layoutCode;
        EmulatedChannel keyboard(model);
        const InputLayout layout = layoutOf(keyboard.channel);
        // The expected slots are the keys the channel itself reports, in its order, followed by
        // the controls. A change of that order changes the slots too.
        std::vector<int> slots;
        for (const std::uint8_t id : keyboard.channel.travelKeys())
            slots.push_back(id);
        slots.insert(slots.end(), KeyTravel::controls.begin(), KeyTravel::controls.end());
        EXPECT_EQ(layout.slots(), slots);
        EXPECT_EQ(layout.choices(), keyboardChoices());
        // Compared with a mouse, named is added, while device, dpiHeld, profile and native are
        // gone.
        EXPECT_EQ(layout.editable(),
                  (std::set<ActionKind>{ActionKind::disabled, ActionKind::mouse, ActionKind::scroll,
                                        ActionKind::key, ActionKind::media, ActionKind::named}));
        EXPECT_TRUE(layout.labels().empty());
        EXPECT_TRUE(layout.locked().empty());
        EXPECT_FALSE(layout.heldDPI().has_value());

        // Only the names and their order are compared here; the slots are checked for a single
        // group below.
        std::vector<InputGroup::Name> names;
        for (const InputGroup& group : layout.groups())
            names.push_back(group.name);
        EXPECT_EQ(names, (std::vector<InputGroup::Name>{
                             InputGroup::Name::all, InputGroup::Name::letters,
                             InputGroup::Name::digits, InputGroup::Name::wasd,
                             InputGroup::Name::arrows, InputGroup::Name::modifiers}));
        // Index 3 is the wasd group, as the name list above fixes. The slots are the keyboard's
        // own key ids in ascending order, not USB usages, where A would be 0x04.
        EXPECT_EQ(layout.groups()[3].slots, (std::vector<int>{0x12, 0x1F, 0x20, 0x21}));

        // The ISO key left of Z (id 0x2D) is drawn only on an ISO layout.
        ASSERT_TRUE(layout.arrangement().has_value());
        const auto& keys = layout.arrangement()->keys;
        // Comparing with isISO checks both directions: the key must be present on ISO and absent
        // on ANSI.
        EXPECT_EQ(std::ranges::any_of(keys, [](const Key& k) { return k.slot == 0x2D; }), c.isISO);
        // The three clusters stand one unit apart, at x 15.25, 16.25 and 17.25, and only the last
        // is a dial. They do not depend on the layout code.
        EXPECT_EQ(layout.arrangement()->clusters, (std::vector<Cluster>{
                                                      {{0xD6}, 15.25, 0, 1, 0.8, false},
                                                      {{0xCD, 0xCA, 0xC9}, 16.25, 0, 1, 0.8, false},
                                                      {{0xCE, 0xC8, 0xCC}, 17.25, 0, 1, 0.98, true},
                                                  }));
    }
}

TEST(InputLayout, AKeyboardWithoutAModelIsDrawnAsTheGenericKeyboard) {
    EmulatedChannel keyboard(Model::highFrequencyKeyboard(), std::optional<int>());
    // Detection has to come before the layout: with no model to look up, the channel must first
    // learn from the device that it is a keyboard.
    ASSERT_EQ(keyboard.channel.detectKeyboard(), true);
    const InputLayout layout = layoutOf(keyboard.channel);
    ASSERT_TRUE(layout.arrangement().has_value());
    EXPECT_FALSE(layout.arrangement()->keys.empty());
    // The generic drawing has keys but no controls beside them.
    EXPECT_TRUE(layout.arrangement()->clusters.empty());
}

TEST(KeyboardDrawing, ButtonsTakeThePlacesOfTheStandardKeysTheyStandFor) {
    const KeyboardModel model = *KnownModel::make(0x02E6)->keyboard;
    // Finds the standard key by its USB usage, which is the slot of a key in the standard drawing.
    // ADD_FAILURE is used because FAIL would return without a value; the empty key handed back
    // then fails the comparison as well.
    auto standard = [](int usage) {
        for (const Key& key : StandardKeyboard::keys(StandardKeyboard::Size::tenkeyless, false))
            if (key.slot == usage) return key;
        ADD_FAILURE() << "no standard key " << usage;
        return Key{};
    };
    // The key comes in by value, so only the copy gets the new slot, and its place and size stay
    // those of the standard key.
    auto moved = [](Key key, int slot) {
        key.slot = slot;
        return key;
    };
    // A right-shift chord without usage, Fn, a letter, and a later button for the same letter.
    const std::vector<ModelButton> buttons{
        {0x39, ButtonGroup::keys, SlotLabel::key, std::nullopt, A::chord(0x20, 0)},
        {0x3B, ButtonGroup::keys, SlotLabel::key, std::nullopt, A::fn()},
        {0x1F, ButtonGroup::keys, SlotLabel::key, std::nullopt, A::chord(0, 0x04)},
        {0x20, ButtonGroup::keys, SlotLabel::key, std::nullopt, A::chord(0, 0x04)},
        {0x50, ButtonGroup::keys, SlotLabel::key, std::nullopt, A::disabled()},
    };
    // A chord without usage stands for its modifier key: 0x20 is bit 5, and 0xE0 + 5 gives usage
    // 0xE5, right shift. Fn takes the place of 0xE7. Buttons 0x1F and 0x20 both send usage 0x04,
    // and the later one, 0x20, gets the place.
    const KeyboardArrangement drawing = arrangement(model, false, buttons);
    std::vector<Key> expected;
    // Walking the standard keys fixes the expected order: the drawing follows the standard
    // keyboard, not the button list. Standard keys without a button are left out.
    for (const Key& key : StandardKeyboard::keys(StandardKeyboard::Size::tenkeyless, false)) {
        if (key.slot == 0x04) expected.push_back(moved(standard(0x04), 0x20));
        if (key.slot == 0xE5) expected.push_back(moved(standard(0xE5), 0x39));
        if (key.slot == 0xE7) expected.push_back(moved(standard(0xE7), 0x3B));
    }
    EXPECT_EQ(drawing.keys, expected);
    EXPECT_EQ(drawing.caps.at(0x39), InputAction::key(0x20, 0));
    EXPECT_EQ(drawing.caps.at(0x3B), InputAction::named(KeyFunction::fn));
    // A disabled button stands for no standard key, so 0x50 is missing from the drawn keys, yet it
    // still has a cap.
    EXPECT_EQ(drawing.caps.at(0x50), InputAction::disabled());

    // A full keyboard's controls start right of the keypad.
    const KeyboardModel full = *KnownModel::make(0x02CF)->keyboard;
    // The button list is empty, so the clusters come from the model alone. Four of them from 18.5
    // to 21.5 keep the spacing of one unit.
    const auto clusters = arrangement(full, false, {}).clusters;
    ASSERT_EQ(clusters.size(), 4U);
    EXPECT_EQ(clusters[0].x, 18.5);
    EXPECT_EQ(clusters[3].x, 21.5);
    EXPECT_TRUE(clusters[3].isDial);
}

TEST(KeyboardDrawing, LegendsOfMacroAndMediaKeysAndTheFirstCapOfAnId) {
    const KeyboardModel model = *KnownModel::make(0x02E6)->keyboard;
    // Only id and action matter to these checks; group and label are the same for each button.
    auto button = [](std::uint8_t id, ButtonAction factory) {
        return ModelButton{id, ButtonGroup::keyFunctions, SlotLabel::key, std::nullopt, factory};
    };
    // Id 0xC8 is listed twice to show which entry wins. For caps it is the first, while in the
    // test above the later of two buttons takes the place of a key.
    const KeyboardArrangement drawing = arrangement(
        model, false,
        {button(0xD7, A::macroKey(2)), button(0xCD, A::media(0xCD)), button(0xCE, A::media(0xEA)),
         button(0xC8, A::media(0x70)), button(0xC8, A::media(0xE2))});
    EXPECT_EQ(drawing.legends,
              (std::map<int, std::string>{{0xD7, "2"}, {0xCD, "⏯"}, {0xCE, "−"}, {0xC8, "◉"}}));
    // A macro key keeps its number as legend, but its cap is shown as native.
    EXPECT_EQ(drawing.caps.at(0xD7), InputAction::native());
    EXPECT_EQ(drawing.caps.at(0xC8), InputAction::media(0x70));  // the first button of the id
    // The legend depends on more than the usage: 0x70 gives a note on id 0xC9, while id 0xC8,
    // whose first button also has 0x70, shows a different sign.
    EXPECT_EQ(arrangement(model, false, {button(0xC9, A::media(0x70))}).legends.at(0xC9), "♪");
}

}  // namespace
}  // namespace cobaltine::razer
