/*
 * Pins down the translation between the actions a device stores on a button or key and the actions
 * a user is shown and picks. One direction is input, from a stored action and the id it sits on;
 * the other is buttonAction, which also takes the kind of device and the stored actions it may
 * keep. Tables of cases check each direction alone, then a round trip runs the offered choices
 * through both. The remaining tests fix the exact order of the choice lists, the evidence recorded
 * for them and the legends of media keys. No device, emulated or real, takes part, so the tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "peripherals/InputPrinting.h"
#include "peripherals/input/InputCatalog.h"
#include "razer_device/ActionMapping.h"

using namespace cobaltine;
using namespace cobaltine::razer;
using A = ButtonAction;
using I = InputAction;

namespace {

// Pads the leading bytes with zeros to a whole block, so a case spells out just the bytes that
// matter: 0B 01 01 becomes 0B 01 01 00 00 00 00. An empty list gives a block of zeros.
Bytes block(std::initializer_list<std::uint8_t> leading) {
    Bytes b(leading);
    b.resize(A::blockLength, 0x00);
    return b;
}

// Label and bytes are passed apart, so a case can make them disagree and show which of the two
// decides.
I vendor(const char* label, Bytes data) {
    return I::vendor(label, std::move(data));
}

// Reduces the sources to their kinds in the order given, so a comparison checks the order of the
// evidence too.
std::vector<Provenance::Kind> provenances(const ProvenActions& proven) {
    std::vector<Provenance::Kind> kinds;
    for (const Provenance& source : proven.sources())
        kinds.push_back(source.kind);
    return kinds;
}

}  // namespace

// The pairs are compared as a list, so their order counts. Double click is not among them,
// although input and buttonAction translate it both ways.
TEST(ActionMapping, FunctionsPairDeviceActions) {
    const std::vector<std::pair<A, DeviceAction>> expected{
        {A::dpiUp(), DeviceAction::dpiUp},         {A::dpiDown(), DeviceAction::dpiDown},
        {A::dpiCycle(), DeviceAction::dpiCycle},   {A::profile(), DeviceAction::profileCycle},
        {A::wheelMode(), DeviceAction::wheelMode},
    };
    EXPECT_EQ(functions(), expected);
}

TEST(ActionMapping, StoredActionsAsShown) {
    struct Case {
        A stored;
        // The button or key the action sits on. It decides whether an action is the button's own:
        // the firmware default of 0x39 is native on 0x39 but a vendor block on 0x3A.
        std::uint8_t id;
        I shown;
    };
    // Some rows lose information on purpose: a macro is shown by its id alone, whatever its mode,
    // so macro 0x0102 played three times is just macro 0x0102. Macro keys count from 0xD6, which
    // makes key 3 native on 0xD8 (0xD6 + 3 - 1), while key 1 on 0xD7 is foreign and keeps its
    // bytes. Unknown blocks are padded before they are judged: no bytes at all read as disabled,
    // and a lone 0x11 becomes a full vendor block.
    const Case cases[] = {
        {A::dpiUp(), 0x0B, I::device(DeviceAction::dpiUp)},
        {A::profile(), 0x0E, I::device(DeviceAction::profileCycle)},
        {A::wheelMode(), 0x6A, I::device(DeviceAction::wheelMode)},
        {A::disabled(), 1, I::disabled()},
        {A::mouse(MouseFunction::forward), 1, I::mouse(MouseButton::forward)},
        {A::mouse(MouseFunction::scrollDown), 1, I::scroll(ScrollDirection::down)},
        {A::key(0, 0x04), 1, I::key(0, 0x04)},
        {A::chord(0x02, 0x04), 1, I::key(0x02, 0x04)},
        {A::media(0x00E9), 1, I::media(0x00E9)},
        {A::tiltLeft(), 0x34, I::scroll(ScrollDirection::left)},
        {A::tiltRight(), 0x35, I::scroll(ScrollDirection::right)},
        {A::doubleClick(), 1, I::device(DeviceAction::doubleClick)},
        {A::fn(), 0xE7, I::named(KeyFunction::fn)},
        {A::dpiHeld(400), 1, I::dpiHeld(400)},
        {A::profileSelect(3), 1, I::profile(3)},
        {A::macro(0x0102, MacroMode::times(3)), 1, I::macro(0x0102)},
        {A::macro(7, MacroMode::stepByStep), 1, I::macro(7)},
        // The firmware function of the button itself, and a macro key on its own key.
        {A::firmwareDefault(0x39), 0x39, I::native()},
        {A::firmwareDefault(0x39), 0x3A, vendor("0C 01 39 00 00 00 00", block({0x0C, 0x01, 0x39}))},
        {A::macroKey(1), 0xD6, I::native()},
        {A::macroKey(3), 0xD8, I::native()},
        {A::macroKey(1), 0xD7, vendor("11 01 F5 00 00 00 00", block({0x11, 0x01, 0xF5}))},
        // Unknown blocks.
        {A::unknown(block({})), 1, I::disabled()},
        {A::unknown({}), 1, I::disabled()},
        {A::unknown(block({0x11, 0x01, 0x02})), 1, I::native()},
        {A::unknown({0x11}), 1, vendor("11 00 00 00 00 00 00", block({0x11}))},
        {A::unknown(block({0x0B, 0x01, 0x01})), 1,
         vendor("0B 01 01 00 00 00 00", block({0x0B, 0x01, 0x01}))},
        {A::unknown({0x55, 0x66, 0x77, 0x01, 0x02, 0x03, 0xAB}), 1,
         vendor("55 66 77 01 02 03 AB", {0x55, 0x66, 0x77, 0x01, 0x02, 0x03, 0xAB})},
    };
    for (const Case& c : cases) {
        // The cases have no names, so a failure is identified by the bytes of the stored action.
        SCOPED_TRACE(::testing::PrintToString(c.stored.block()));
        EXPECT_EQ(input(c.stored, c.id), c.shown);
    }
}

TEST(ActionMapping, InputActionsAsStored) {
    struct Case {
        const char* name;
        I chosen;
        std::uint8_t id;
        bool onKeyboard;
        // Stored actions that may be reused when the chosen action alone doesn't say what to
        // write, searched from the front.
        std::vector<A> keeping;
        // Empty where the choice has no stored form on this device.
        std::optional<A> stored;
    };
    // A macro choice carries no mode, so it can be stored just by reusing a kept action that shows
    // as the same macro; of whileHeld and times(2) the earlier one wins, and the Fn before them is
    // passed over. A kept action must match on the id in question: macro key 1 shows as native on
    // 0xD6 but not on 0xD7. Numbers out of range are refused, not wrapped: cut to one byte,
    // profile 256 would become 0 and -1 would become 255. For vendor actions the length of the
    // data decides and not the label, so eight bytes under a label of seven are refused.
    const Case cases[] = {
        {"plain key on a mouse", I::key(0, 0x04), 0x04, false, {}, A::key(0, 0x04)},
        {"plain key on a keyboard", I::key(0, 0x04), 0x04, true, {}, A::chord(0, 0x04)},
        {"chord on a mouse", I::key(0x02, 0x04), 0x04, false, {}, A::chord(0x02, 0x04)},
        {"chord on a keyboard", I::key(0x02, 0x04), 0x04, true, {}, A::chord(0x02, 0x04)},
        {"native on a mouse", I::native(), 0x39, false, {}, A::firmwareDefault(0x39)},
        {"native on a keyboard", I::native(), 0x20, true, {}, std::nullopt},
        {"native macro key kept", I::native(), 0xD6, true, {A::macroKey(1)}, A::macroKey(1)},
        {"kept action that shows otherwise",
         I::native(),
         0xD7,
         true,
         {A::macroKey(1)},
         std::nullopt},
        {"first kept match wins",
         I::macro(3),
         1,
         false,
         {A::fn(), A::macro(3, MacroMode::whileHeld), A::macro(3, MacroMode::times(2))},
         A::macro(3, MacroMode::whileHeld)},
        {"macro not kept", I::macro(3), 1, false, {}, std::nullopt},
        {"profile 3", I::profile(3), 1, false, {}, A::profileSelect(3)},
        {"profile 256", I::profile(256), 1, false, {}, std::nullopt},
        {"profile -1", I::profile(-1), 1, false, {}, std::nullopt},
        {"DPI held 65535", I::dpiHeld(65535), 1, false, {}, A::dpiHeld(65535)},
        {"DPI held 65536", I::dpiHeld(65536), 1, false, {}, std::nullopt},
        {"vendor of 7 bytes",
         vendor("any", block({0x0B, 0x01, 0x01})),
         1,
         false,
         {},
         A::doubleClick()},
        {"vendor of 6 bytes",
         vendor("0B 01 01 00 00 00", {0x0B, 0x01, 0x01, 0, 0, 0}),
         1,
         false,
         {},
         std::nullopt},
        {"vendor of 8 bytes",
         vendor("0B 01 01 00 00 00 00", Bytes(8, 0x00)),
         1,
         false,
         {},
         std::nullopt},
        {"scroll up",
         I::scroll(ScrollDirection::up),
         9,
         false,
         {},
         A::mouse(MouseFunction::scrollUp)},
        {"scroll left", I::scroll(ScrollDirection::left), 9, false, {}, A::tiltLeft()},
        {"profile cycle", I::device(DeviceAction::profileCycle), 1, false, {}, A::profile()},
        {"double click", I::device(DeviceAction::doubleClick), 1, false, {}, A::doubleClick()},
        {"DPI hold", I::device(DeviceAction::dpiHold), 1, false, {}, std::nullopt},
        {"next profile", I::device(DeviceAction::profileNext), 1, false, {}, std::nullopt},
        {"Fn", I::named(KeyFunction::fn), 0xE7, true, {}, A::fn()},
        {"other named key", I::named(KeyFunction::bluetooth1), 1, true, {}, std::nullopt},
        {"transparent", I::transparent(), 1, true, {}, std::nullopt},
        {"hold-tap", I::holdTap(0x02, 0x04), 1, true, {}, std::nullopt},
        {"layer", I::layerHold(1), 1, true, {}, std::nullopt},
        {"held stage", I::dpiStageHeld(2), 1, false, {}, std::nullopt},
        {"held wheel", I::wheelHeld(WheelRole::volume), 1, false, {}, std::nullopt},
        {"system control", I::systemControl(SystemControl::sleep), 1, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buttonAction(c.chosen, c.id, c.onKeyboard, c.keeping), c.stored);
    }
}

// Guards the promise behind the choice lists: whatever is offered can be written and reads back as
// the same choice.
TEST(ActionMapping, EveryChoiceRoundTripsOnItsKind) {
    for (const bool onKeyboard : {false, true}) {
        const auto& choices = onKeyboard ? keyboardChoices() : mouseChoices();
        for (const I& choice : choices) {
            SCOPED_TRACE(describe(choice));
            // Nothing is kept here, so a choice that needs a kept action, such as a macro, would
            // fail if it were added to a list. Both directions use id 0x10, since native comes
            // back as native just on the id it was stored for.
            const auto stored = buttonAction(choice, 0x10, onKeyboard, {});
            ASSERT_TRUE(stored);
            EXPECT_EQ(input(*stored, 0x10), choice);
        }
    }
    // Plain keys are not in the lists, so they are tried apart. A keyboard stores one as a chord
    // without modifiers, which must still be shown as the plain key.
    const auto key = buttonAction(I::key(0, 0x04), 0x10, true, {});
    EXPECT_EQ(key, A::chord(0, 0x04));
    EXPECT_EQ(input(*key, 0x10), I::key(0, 0x04));
}

TEST(ActionMapping, ChoicesInOrder) {
    const auto& media = InputCatalog::media();
    std::vector<I> pointer{
        I::mouse(MouseButton::left),      I::mouse(MouseButton::right),
        I::mouse(MouseButton::middle),    I::mouse(MouseButton::back),
        I::mouse(MouseButton::forward),   I::scroll(ScrollDirection::up),
        I::scroll(ScrollDirection::down),
    };
    pointer.insert(pointer.end(), media.begin(), media.end());
    // Seven pointer actions and nine media keys. As the media part comes from the catalog, a key
    // added there fails here first and calls for a decision on its stored form and its evidence.
    ASSERT_EQ(pointer.size(), 16u);

    // Disabled opens the list and native closes it, around the shared actions and those of a
    // mouse.
    std::vector<I> mouse{I::disabled()};
    mouse.insert(mouse.end(), pointer.begin(), pointer.end());
    mouse.insert(
        mouse.end(),
        {I::scroll(ScrollDirection::left), I::scroll(ScrollDirection::right),
         I::device(DeviceAction::dpiUp), I::device(DeviceAction::dpiDown),
         I::device(DeviceAction::dpiCycle), I::device(DeviceAction::profileCycle),
         I::device(DeviceAction::wheelMode), I::device(DeviceAction::doubleClick), I::native()});
    EXPECT_EQ(mouseChoices(), mouse);

    // Native is left out, as a keyboard has no stored form for it unless a kept action supplies
    // one.
    std::vector<I> keyboard{I::disabled()};
    keyboard.insert(keyboard.end(), pointer.begin(), pointer.end());
    keyboard.push_back(I::named(KeyFunction::fn));
    EXPECT_EQ(keyboardChoices(), keyboard);
}

TEST(ActionMapping, ProvenPartsInOrder) {
    const std::vector<I> playback{I::media(0xCD), I::media(0xB5), I::media(0xB6),
                                  I::media(0xE9), I::media(0xEA), I::media(0xE2)};
    // Together with the playback keys these make up the nine media keys; their evidence is
    // documentation alone, on both kinds of device.
    const std::vector<I> untried{I::media(0x6F), I::media(0x70), I::media(0xB7)};
    using P = Provenance::Kind;

    const ProvenActions keyboard = proven(true);
    ASSERT_EQ(keyboard.parts.size(), 2u);
    EXPECT_EQ(provenances(keyboard), (std::vector<P>{P::hardware, P::documentation}));
    std::vector<I> keyboardOwn{I::disabled(),
                               I::mouse(MouseButton::left),
                               I::mouse(MouseButton::right),
                               I::mouse(MouseButton::middle),
                               I::mouse(MouseButton::back),
                               I::mouse(MouseButton::forward),
                               I::scroll(ScrollDirection::up),
                               I::scroll(ScrollDirection::down),
                               I::named(KeyFunction::fn)};
    keyboardOwn.insert(keyboardOwn.end(), playback.begin(), playback.end());
    EXPECT_EQ(keyboard.parts[0].actions, keyboardOwn);
    // A part can cover a whole kind instead of listing actions: any key is covered here without
    // being named.
    EXPECT_EQ(keyboard.parts[0].kinds, std::set<I::Kind>{I::Kind::key});
    EXPECT_EQ(keyboard.parts[1].actions, untried);
    EXPECT_TRUE(keyboard.parts[1].kinds.empty());
    // The total holds the kinds of the parts together; the documentation part adds none.
    EXPECT_EQ(keyboard.kinds, std::set<I::Kind>{I::Kind::key});

    const ProvenActions mouse = proven(false);
    ASSERT_EQ(mouse.parts.size(), 3u);
    EXPECT_EQ(provenances(mouse), (std::vector<P>{P::hardware, P::thirdParty, P::documentation}));
    // The first eight are disabled, five mouse buttons and two scroll directions. The cut falls
    // just before Fn, which the mouse list doesn't have.
    std::vector<I> mouseOwn(keyboardOwn.begin(), keyboardOwn.begin() + 8);
    mouseOwn.insert(mouseOwn.end(),
                    {I::scroll(ScrollDirection::left), I::scroll(ScrollDirection::right),
                     I::device(DeviceAction::dpiUp), I::device(DeviceAction::dpiDown),
                     I::device(DeviceAction::dpiCycle), I::device(DeviceAction::profileCycle),
                     I::device(DeviceAction::wheelMode), I::native()});
    mouseOwn.insert(mouseOwn.end(), playback.begin(), playback.end());
    EXPECT_EQ(mouse.parts[0].actions, mouseOwn);
    EXPECT_EQ(mouse.parts[1].actions, std::vector<I>{I::device(DeviceAction::doubleClick)});
    // Held DPI and profile selection rest on third-party evidence, like double click, and stay
    // apart from what hardware has shown.
    EXPECT_EQ(mouse.parts[1].kinds, (std::set<I::Kind>{I::Kind::dpiHeld, I::Kind::profile}));
    EXPECT_EQ(mouse.parts[2].actions, untried);
    EXPECT_EQ(mouse.kinds, (std::set<I::Kind>{I::Kind::key, I::Kind::dpiHeld, I::Kind::profile}));
    // No list names profile 7: it is allowed through its kind, which the keyboard's evidence
    // lacks.
    EXPECT_TRUE(mouse.allows(I::profile(7)));
    EXPECT_FALSE(keyboard.allows(I::profile(7)));
}

// The legends cover exactly the six playback keys; the three media keys known from documentation
// alone have none. Comparing whole maps makes an extra legend fail as well as a missing one.
TEST(ActionMapping, MediaLegends) {
    const std::map<std::uint16_t, std::string> expected{
        {0xE2, "\u25C9"}, {0xB6, "\u23EE"}, {0xB5, "\u23ED"},
        {0xE9, "+"},      {0xCD, "\u23EF"}, {0xEA, "\xE2\x88\x92"},  // minus sign, not a hyphen
    };
    EXPECT_EQ(mediaLegends(), expected);
}
