/*
 * Checks the data held for known product IDs: which IDs yield a model, and the connection, DPI
 * limit, buttons, factory actions and keyboard details found in it. The helpers walk model.buttons
 * in list order, so the tests can compare whole lists as well as single entries. In the tested
 * models a mouse has no keyboard part, while a keyboard has a DPI limit of 0 and draws its buttons
 * from the shared key lists plus its own controls. The last tests cover how KeyboardModel derives
 * its keys from its size, and that group names stay usable as input group names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "peripherals/input/InputGroup.h"
#include "razer_protocol/KnownModel.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using A = ButtonAction;
using KeyTravel::KeyID;

namespace {

// Keeps the model's order and any duplicates, which the uniqueness check in Lookups relies on.
std::vector<std::uint8_t> ids(const KnownModel& model) {
    std::vector<std::uint8_t> out;
    for (const auto& b : model.buttons)
        out.push_back(b.id);
    return out;
}

// The id must be one of the model's buttons. The result refers into model.buttons, so the model
// has to outlive it; the tests hold their models in named variables for that reason.
const ModelButton& button(const KnownModel& model, std::uint8_t id) {
    const auto it =
        std::ranges::find_if(model.buttons, [id](const ModelButton& b) { return b.id == id; });
    // The id is cast to int because a uint8_t would be printed as a character.
    EXPECT_NE(it, model.buttons.end()) << int(id);
    return *it;
}

// Answers for ids that may be missing, where button would need the entry to exist.
bool has(const KnownModel& model, std::uint8_t id) {
    return std::ranges::any_of(model.buttons, [id](const ModelButton& b) { return b.id == id; });
}

}  // namespace

TEST(KnownModel, Lookups) {
    struct Case {
        int productID;
        Connection connection;
        int maximumDPI;
        std::size_t buttons;
        bool isKeyboard;
    };
    // The keyboard counts can be derived: 0x02EA has the 89 common keys, 0x02CF adds 17 keypad
    // keys and 8 controls for 114, and 0x02E6 drops 3 print keys and adds 7 controls for 93.
    const Case cases[] = {
        {0x00E7, Connection::wired, 30000, 33, false},
        {0x00E8, Connection::wireless, 30000, 33, false},
        {0x00E9, Connection::bluetooth, 30000, 33, false},
        {0x00E5, Connection::wired, 50000, 8, false},
        {0x00E6, Connection::wireless, 50000, 8, false},
        {0x02E6, Connection::wired, 0, 93, true},
        {0x02CF, Connection::wired, 0, 114, true},
        {0x02EA, Connection::wired, 0, 89, true},
        {0x008F, Connection::wired, 20000, 30, false},
        {0x0090, Connection::wireless, 20000, 30, false},
        {0x0092, Connection::bluetooth, 20000, 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.productID);
        const auto model = KnownModel::make(c.productID);
        // The assertion is fatal because the lines after it dereference the model.
        ASSERT_TRUE(model);
        EXPECT_EQ(model->connection, c.connection);
        EXPECT_EQ(model->maximumDPI, c.maximumDPI);
        EXPECT_EQ(model->buttons.size(), c.buttons);
        EXPECT_EQ(model->keyboard.has_value(), c.isKeyboard);
        const auto list = ids(*model);
        // Buttons are looked up by id, so a repeated id would hide the later entry from a search
        // that stops at the first match.
        EXPECT_EQ(std::set(list.begin(), list.end()).size(), list.size());
        EXPECT_TRUE(KnownModel::knows(c.productID));
    }
    EXPECT_FALSE(KnownModel::make(0));
    // 0x0593 is known but has no model. A true result from knows therefore does not promise that
    // make returns something.
    EXPECT_FALSE(KnownModel::make(0x0593));
    EXPECT_FALSE(KnownModel::make(-1));
    EXPECT_TRUE(KnownModel::knows(0x0593));
    EXPECT_FALSE(KnownModel::knows(0));
    // Holds just the two Bluetooth products of the table above, keyed by product ID.
    EXPECT_EQ(KnownModel::bluetoothKinds(),
              (std::map<int, PeripheralKind>{{0x00E9, PeripheralKind::mouse},
                                             {0x0092, PeripheralKind::mouse}}));
}

TEST(KnownModel, MouseButtons) {
    const auto naga = *KnownModel::make(0x00E9);
    const std::vector<std::uint8_t> first15{0x01, 0x02, 0x03, 0x09, 0x0A, 0x34, 0x35, 0x0B,
                                            0x0C, 0x39, 0x6A, 0x80, 0x0E, 0x04, 0x05};
    const auto nagaIDs = ids(naga);
    EXPECT_EQ(std::vector(nagaIDs.begin(), nagaIDs.begin() + 15), first15);
    // 0x39 sits outside the numbered side buttons, so its number is empty; its factory action is
    // the firmware default for the same id.
    EXPECT_EQ(button(naga, 0x39), (ModelButton{0x39, ButtonGroup::top, SlotLabel::topExtra,
                                               std::nullopt, A::firmwareDefault(0x39)}));
    EXPECT_EQ(button(naga, 0x6A).factory, A::wheelMode());
    EXPECT_EQ(button(naga, 0x80).factory, A::disabled());
    // Side buttons 1 to 12 have ids 0x40 to 0x4B, and button 1 sends keyboard usage 0x1E, the
    // digit 1.
    EXPECT_EQ(button(naga, 0x40),
              (ModelButton{0x40, ButtonGroup::side12, SlotLabel::side, 1, A::key(0, 0x1E)}));
    // Button 11 breaks the run of usages: the digits end at 0x27 for button 10, and the minus and
    // equals keys follow at 0x2D and 0x2E.
    EXPECT_EQ(button(naga, 0x4A).factory, A::key(0, 0x2D));
    EXPECT_EQ(button(naga, 0x4B),
              (ModelButton{0x4B, ButtonGroup::side12, SlotLabel::side, 12, A::key(0, 0x2E)}));
    // Index 27 is where the 15 common buttons and the 12 side buttons end. The six-button group
    // starts there with numbers and usages from 1 again but ids from 0x50, so the two groups do
    // not clash.
    EXPECT_EQ(naga.buttons[27],
              (ModelButton{0x50, ButtonGroup::side6, SlotLabel::side, 1, A::key(0, 0x1E)}));
    EXPECT_EQ(naga.buttons.back(),
              (ModelButton{0x55, ButtonGroup::side6, SlotLabel::side, 6, A::key(0, 0x23)}));

    const auto nagaPro = *KnownModel::make(0x0090);
    EXPECT_FALSE(has(nagaPro, 0x39));
    EXPECT_FALSE(has(nagaPro, 0x6A));
    EXPECT_FALSE(has(nagaPro, 0x80));
    std::vector<std::uint8_t> expected = ids(naga);
    // erase_if keeps the order of what remains, so the comparison also proves that the two mice
    // list their shared buttons in the same order.
    std::erase_if(expected, [](std::uint8_t id) { return id == 0x39 || id == 0x6A || id == 0x80; });
    EXPECT_EQ(ids(nagaPro), expected);

    const auto viper = *KnownModel::make(0x00E5);
    EXPECT_EQ(ids(viper),
              (std::vector<std::uint8_t>{0x01, 0x02, 0x03, 0x09, 0x0A, 0x04, 0x05, 0x60}));
    EXPECT_EQ(button(viper, 0x04).group, ButtonGroup::side);
    EXPECT_EQ(button(viper, 0x60), (ModelButton{0x60, ButtonGroup::base, SlotLabel::dpiCycle,
                                                std::nullopt, A::dpiCycle()}));
    for (const auto& b : viper.buttons)
        EXPECT_FALSE(b.number);
}

TEST(KnownModel, KeyboardKeys) {
    const auto tenkeyless = *KnownModel::make(0x02E6);
    const auto tkl = ids(tenkeyless);
    for (KeyID id : KeyTravel::printKeys)
        EXPECT_FALSE(has(tenkeyless, id));
    // The controls come after the keys. This model has seven, and the full-size one below has 0xD7
    // as an eighth, second in the list.
    EXPECT_EQ(std::vector(tkl.end() - 7, tkl.end()),
              (std::vector<std::uint8_t>{0xD6, 0xCD, 0xCA, 0xC9, 0xCE, 0xC8, 0xCC}));
    EXPECT_EQ(tenkeyless.keyboard->actuation, (ClosedRange{1, 28}));
    EXPECT_EQ(tenkeyless.keyboard->size, StandardKeyboard::Size::tenkeyless);
    EXPECT_TRUE(tenkeyless.keyboard->hasDial());

    const auto full = *KnownModel::make(0x02CF);
    for (KeyID id : KeyTravel::printKeys)
        EXPECT_TRUE(has(full, id));
    for (const auto& key : KeyTravel::numpad)
        EXPECT_TRUE(has(full, key.id));
    const auto fullIDs = ids(full);
    EXPECT_EQ(std::vector(fullIDs.end() - 8, fullIDs.end()),
              (std::vector<std::uint8_t>{0xD6, 0xD7, 0xCD, 0xCA, 0xC9, 0xCE, 0xC8, 0xCC}));
    EXPECT_EQ(button(full, 0xD7).factory, A::macroKey(2));
    EXPECT_EQ(button(full, 0x5A).factory, A::chord(0, 0x53));  // keypad Num Lock
    EXPECT_EQ(button(full, 0x7C).factory, A::chord(0, 0x46));  // Print Screen
    // Controls are left out of keys(): 114 buttons less 8 controls gives 106.
    EXPECT_EQ(full.keyboard->keys().size(), 106u);

    const auto& generic = KnownModel::genericKeyboard();
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->connection, Connection::wired);
    EXPECT_EQ(generic->maximumDPI, 0);
    // The generic keyboard has the common keys and no controls, and unlike 0x02E6 it keeps the
    // print keys.
    EXPECT_EQ(generic->buttons.size(), 89u);
    EXPECT_TRUE(generic->keyboard->controls.empty());
    EXPECT_FALSE(generic->keyboard->hasDial());
    EXPECT_EQ(generic->keyboard->source.kind, Provenance::Kind::thirdParty);
    EXPECT_EQ(generic->keyboard->keys().size(), 89u);
    EXPECT_TRUE(has(*generic, 0x7C));

    struct Case {
        KeyID id;
        ButtonGroup group;
        A factory;
    };
    // Ids have a meaning only within their model: 0x4B is a navigation key here and side button 12
    // on the mouse 0x00E9. The first argument of chord is the modifier bits and the second the key
    // usage, so a shift key is 0x02 with usage 0.
    const Case cases[] = {
        {0x2C, ButtonGroup::keys, A::chord(0x02, 0)},  // left shift
        {0x3A, ButtonGroup::keys, A::chord(0x01, 0)},
        {0x7F, ButtonGroup::keys, A::chord(0x08, 0)},
        {0x04, ButtonGroup::keys, A::chord(0, 0x20)},  // the 3 key
        {0x3B, ButtonGroup::keys, A::fn()},
        {0xCE, ButtonGroup::keyFunctions, A::media(0xEA)},
        {0xCD, ButtonGroup::keyFunctions, A::media(0xCD)},
        {0xD6, ButtonGroup::keyFunctions, A::macroKey(1)},
        {0x6E, ButtonGroup::keyFunctions, A::chord(0, 0x29)},
        {0x7B, ButtonGroup::keyFunctions, A::chord(0, 0x45)},  // F12
        {0x4B, ButtonGroup::keyNavigation, A::chord(0, 0x49)},
        {0x59, ButtonGroup::keyNavigation, A::chord(0, 0x4F)},
        {0x81, ButtonGroup::keys, A::chord(0, 0x65)},
        {0x1F, ButtonGroup::keys, A::chord(0, 0x04)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.id));
        const auto& b = button(full, c.id);
        EXPECT_EQ(b.group, c.group);
        EXPECT_EQ(b.label, SlotLabel::key);
        EXPECT_EQ(b.number, std::nullopt);
        EXPECT_EQ(b.factory, c.factory);
    }
    // Only the modifier keys carry no usage.
    for (const auto& b : full.buttons) {
        // The kind is tested first because keystroke() is dereferenced right after, and buttons
        // such as the media controls are not chords.
        if (b.factory.kind() == A::Case::chord && b.factory.keystroke()->usage == 0) {
            EXPECT_NE(b.factory.keystroke()->modifiers, 0) << int(b.id);
        }
    }
}

TEST(KeyboardModel, KeysBySize) {
    // Not const, since the test changes size and controls in place. keys(), extraKeys() and
    // hasDial() have to follow such a change at once.
    KeyboardModel model{{}, ClosedRange{1, 40}, StandardKeyboard::Size::full, Provenance::device()};
    // The extra keys are the 17 of the keypad, which turn 89 into 106 and vanish again at the
    // smaller size.
    EXPECT_EQ(model.extraKeys().size(), 17u);
    EXPECT_EQ(model.extraKeys().front(), 0x5A);
    EXPECT_EQ(model.keys().size(), 106u);
    model.size = StandardKeyboard::Size::tenkeyless;
    EXPECT_TRUE(model.extraKeys().empty());
    EXPECT_EQ(model.keys().size(), 89u);
    // 0xCE and 0xC8 alone do not make a dial. With 0xCC in the same group they do, even when that
    // group is not the first.
    model.controls = {{0xCE, 0xC8}};
    EXPECT_FALSE(model.hasDial());
    model.controls = {{0xD6}, {0xCE, 0xC8, 0xCC}};
    EXPECT_TRUE(model.hasDial());
}

TEST(ButtonGroup, NamesAreInputGroupNames) {
    EXPECT_EQ(allCases<ButtonGroup>().size(), 10u);
    for (ButtonGroup group : allCases<ButtonGroup>()) {
        // Each group's text has to parse as an InputGroup::Name too, so a new or renamed group
        // must exist on both sides.
        EXPECT_TRUE(fromText<InputGroup::Name>(toText(group))) << toText(group);
        EXPECT_EQ(fromText<ButtonGroup>(toText(group)), group);
    }
    EXPECT_EQ(fromText<ButtonGroup>("all"), std::nullopt);
}
