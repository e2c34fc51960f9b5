// Titles and legends of every kind of action, as the input editor names them.
#include <gtest/gtest.h>

#include "app/inputs/ActionTitles.h"
#include "tests/app/inputs/KeyTextLocalizer.h"

namespace cobaltine {
namespace {

// Two sets give the table real ids to resolve: profile 10 with ordinal 1, and layer 11 with
// ordinal 2 under it. Ids and ordinals differ on purpose, so a title that printed the id would not
// match: layerHold(11) must read "input.layerHold[2]" with the legend "Fn2".
InputLayout titledLayoutWithSets() {
    return InputLayout(InputLayout::Fields{
        .sets = {{.id = 10, .kind = InputSet::Kind::profile, .ordinal = 1},
                 {.id = 11, .kind = InputSet::Kind::layer, .ordinal = 2, .parent = 10}}});
}

// One expected row: the action, its title as localization key text with arguments in brackets, and
// its legend, which is the literal glyph text. The title also labels a failed check.
struct TitledAction {
    InputAction action;
    std::string title;
    std::string legend;
};

// Titles and legends are compared with fixed text, so a changed key, argument order or glyph fails
// here. The rows include the fallbacks too: layer 99 and profile 12 are not in the layout, so both
// become "action.unknown" with the id as argument instead of an ordinal.
TEST(ActionTitles, EveryKindHasItsTitleAndLegend) {
    // Number formats differ by kind. A known media code is written in decimal inside its key (0xCD
    // gives "action.media.205"), while an unknown one is a four-digit hex argument (0x192 gives
    // "action.media.other[0x0192]"). A hold-tap without a modifier keeps its separator, so its
    // title starts with an empty argument and its legend with a slash.
    const TitledAction rows[] = {
        {InputAction::disabled(), "action.disabled", ""},
        {InputAction::transparent(), "input.kind.inherited", "\u25BD"},
        {InputAction::native(), "action.firmwareDefault", "\u2726"},
        {InputAction::mouse(MouseButton::left), "action.mouse.left", "\u25CF"},
        {InputAction::mouse(MouseButton::forward), "action.mouse.forward", "\u25CF"},
        {InputAction::scroll(ScrollDirection::up), "action.mouse.scrollUp", "\u2191"},
        {InputAction::scroll(ScrollDirection::down), "action.mouse.scrollDown", "\u2193"},
        {InputAction::scroll(ScrollDirection::left), "action.tiltLeft", "\u2190"},
        {InputAction::scroll(ScrollDirection::right), "action.tiltRight", "\u2192"},
        {InputAction::device(DeviceAction::profileCycle), "action.profile", "\u2726"},
        {InputAction::device(DeviceAction::profileNext), "action.profileNext", "\u2726"},
        {InputAction::device(DeviceAction::dpiUp), "action.dpiUp", "\u2726"},
        {InputAction::device(DeviceAction::noiseCycle), "action.noiseCycle", "\u2726"},
        {InputAction::key(0x08, 0x04), "action.key[\u2318A]", "\u2318A"},
        {InputAction::key(0x00, 0x28), "action.key[key.return]", "\u21A9"},
        {InputAction::key(0x12, 0x59), "action.key[\u21E7\u2303 \u25B8key.keypad[1]]",
         "\u21E7\u2303 \u25B81"},
        {InputAction::media(0xCD), "action.media.205", "\u23EF"},
        {InputAction::media(0xB7), "action.media.183", "\u266A"},
        {InputAction::media(0x70), "action.media.112", "\u2600\u2212"},
        {InputAction::media(0xE9), "action.media.233", "\U0001F50A"},
        {InputAction::media(0x192), "action.media.other[0x0192]", "\u266A"},
        {InputAction::holdTap(0x00, 0x29), "input.holdTap[|key.escape]", "/\u238B"},
        {InputAction::holdTap(0x02, 0x04), "input.holdTap[\u21E7|A]", "\u21E7/A"},
        {InputAction::layerHold(11), "input.layerHold[2]", "Fn2"},
        {InputAction::layerToggle(11), "input.layerToggle[2]", "Fn2"},
        {InputAction::layerSwitch(10), "input.layerSwitch[1]", "Fn1"},
        {InputAction::layerHold(99), "action.unknown[99]", "\u2726"},
        {InputAction::named(KeyFunction::fn), "input.named.fn", "Fn"},
        {InputAction::named(KeyFunction::winLock), "input.named.winLock", "\U0001F512"},
        {InputAction::named(KeyFunction::macScreenLock), "input.named.macScreenLock", "\U0001F512"},
        {InputAction::named(KeyFunction::rightOption), "input.named.rightOption", "\u2325 \u25B8"},
        {InputAction::named(KeyFunction::winTaskView), "input.named.winTaskView", "\u2726"},
        {InputAction::macro(3), "action.macro[3]", "\u2726"},
        {InputAction::profile(10), "action.profileSelect[1]", "\u2726"},
        {InputAction::profile(12), "action.unknown[12]", "\u2726"},
        {InputAction::dpiHeld(800), "action.dpiHeld[800]", "\u2726"},
        {InputAction::dpiStageHeld(3), "action.dpiStageHeld.known[3|1600]", "\u2726"},
        {InputAction::dpiStageHeld(4), "action.dpiStageHeld[4]", "\u2726"},
        {InputAction::wheelHeld(WheelRole::volume), "action.wheelHeld.volume", "\u2726"},
        {InputAction::systemControl(SystemControl::sleep), "action.system.sleep", "\u2726"},
        {InputAction::vendor("0B 01", {0x0B, 0x01}), "action.unknown[0B 01]", "\u2726"},
        {InputAction::vendor("known", {}), "action.vendor.known", "\u2726"},
    };
    // The extra key matters to the two vendor rows. "known" has its text listed here and gets
    // "action.vendor.known"; "0B 01" has none, so its title falls back to "action.unknown[0B 01]".
    const Localizer localizer = keyTextLocalizer({"action.vendor.known"});
    const InputLayout layout = titledLayoutWithSets();
    // The lookup knows stage 3 alone, at 1600. Stage 3 is therefore titled
    // "action.dpiStageHeld.known[3|1600]", and stage 4, for which it returns nothing,
    // "action.dpiStageHeld[4]".
    const StageDPI stageDPI = [](int stage) -> std::optional<int> {
        if (stage == 3) return 1600;
        return std::nullopt;
    };
    // The checks are expectations, not assertions, so one wrong row does not hide the rows after
    // it. The row's title is streamed to tell which one failed.
    for (const auto& row : rows) {
        EXPECT_EQ(inputTitle(row.action, layout, localizer, stageDPI), row.title) << row.title;
        EXPECT_EQ(inputLegend(row.action, layout, localizer), row.legend) << row.title;
    }
    // Without a lookup every stage is unknown.
    EXPECT_EQ(inputTitle(InputAction::dpiStageHeld(3), layout, localizer),
              "action.dpiStageHeld[3]");
}

// A code that lost its own text would fall back to the "action.media.other" form, which the
// expected key here does not match. A code added to the known ones needs adding to this list as
// well, since the loop tries just the codes written here.
TEST(ActionTitles, EveryKnownMediaCodeHasItsOwnKey) {
    const Localizer localizer = keyTextLocalizer();
    const InputLayout layout = titledLayoutWithSets();
    // The codes are written in hex but their keys end in decimal, through std::to_string: 0x6F
    // must give "action.media.111". The loop variable is an int, hence the cast to the 16-bit
    // code.
    for (int code : {0x6F, 0x70, 0xB5, 0xB6, 0xB7, 0xCD, 0xE2, 0xE9, 0xEA})
        EXPECT_EQ(inputTitle(InputAction::media(std::uint16_t(code)), layout, localizer),
                  "action.media." + std::to_string(code));
}

}  // namespace
}  // namespace cobaltine
