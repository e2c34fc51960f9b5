// Key names, titles and legends on HID usages, the usage of a Linux key code, and what a key
// pressed during a capture becomes. No keymap is installed in the tests, so the names are the US
// ones.
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "app/inputs/ActionTitles.h"
#include "app/inputs/CapturedKey.h"
#include "app/inputs/KeyNames.h"
#include "app/localization/AppLocalizer.h"
#include "tests/app/inputs/KeyTextLocalizer.h"

namespace cobaltine {
namespace {

// Runs HID usages, Linux key codes and simulated presses through the naming and capture functions
// and compares the exact results. The first tests use keyTextLocalizer, whose output shows the
// text key and its argument, as in key.keypad[0], so a row pins which text is asked for without
// depending on a translation. The last test switches to appLocalizer to check the real texts.
// Usages are the common currency: keyUsage gives one for a key code, CapturedKey::make checks a
// press against a layout's usages, and capLegend picks the text drawn on a cap. Each test builds
// its own data, so their order does not matter.
TEST(KeyNames, NamesAndTitlesOfUsages) {
    struct Row {
        std::uint8_t usage;
        std::string name;
        std::string title;
    };
    // Printable and function keys have the same name and title, while special keys pair a short
    // mark with a localized title. Keypad titles wrap the key's own name: usage 0x62 is named 0
    // like 0x27, and only its title key.keypad[0] tells the two apart. A usage without a name
    // falls back to its hexadecimal number.
    const Row rows[] = {
        {0x00, "", ""},
        {0x04, "A", "A"},
        {0x1D, "Z", "Z"},
        {0x1E, "1", "1"},
        {0x27, "0", "0"},
        {0x31, "\\", "\\"},
        {0x32, "#", "#"},
        {0x35, "`", "`"},
        {0x38, "/", "/"},
        {0x3A, "F1", "F1"},
        {0x45, "F12", "F12"},
        {0x68, "F13", "F13"},
        {0x73, "F24", "F24"},
        {0x64, "0x64", "0x64"},  // no layout entry without a keymap
        {0x74, "0x74", "0x74"},
        {0x28, "\u21A9", "key.return"},
        {0x29, "\u238B", "key.escape"},
        {0x4B, "\u21DE", "key.pageUp"},
        {0x4C, "\u2326", "key.forwardDelete"},
        // Special keys that are never captured are still named and titled.
        {0x46, "PrtSc", "key.printScreen"},
        {0x48, "Pause", "key.pause"},
        {0xE0, "\u2303", "key.leftControl"},
        {0xE7, "\u2318 \u25B8", "key.rightCommand"},
        {0x56, "\u2212", "key.keypad[\u2212]"},
        {0x58, "\u21A9", "key.keypad[\u21A9]"},
        {0x62, "0", "key.keypad[0]"},
        {0x53, "Num", "key.numLock"},
    };
    const Localizer localizer = keyTextLocalizer();
    for (const auto& row : rows) {
        // The cast makes a failure print a number; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(keyName(row.usage), row.name) << int(row.usage);
        EXPECT_EQ(keyTitle(row.usage, localizer), row.title) << int(row.usage);
    }
}

TEST(KeyNames, LegendsPutModifierMarksBeforeTheName) {
    struct Row {
        std::uint8_t modifiers;
        std::uint8_t usage;
        std::string legend;
    };
    // The modifier byte holds left-hand keys in its low four bits and right-hand keys in the high
    // four, in the order Control, Shift, Alt, Super. Marks come out in bit order, and a right-hand
    // one carries a trailing triangle: 0x81 is 0x01 + 0x80, left Control then right Super. Usage 0
    // adds no name, so modifiers can stand alone.
    const Row rows[] = {
        {0x03, 0x04, "\u2303\u21E7A"},
        {0x10, 0x28, "\u2303 \u25B8\u21A9"},
        {0x0F, 0x00, "\u2303\u21E7\u2325\u2318"},
        {0x81, 0x00, "\u2303\u2318 \u25B8"},
        {0x00, 0x00, ""},
        {0x08, 0x04, "\u2318A"},
        // The Menu key's cap is a word: it follows the user's language.
        {0x00, 0x65, "key.menu"},
        {0x01, 0x65, "\u2303key.menu"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(keyLegend(row.modifiers, row.usage, keyTextLocalizer()), row.legend)
            << int(row.modifiers) << " " << int(row.usage);
}

TEST(KeyNames, LinuxKeyCodesGiveTheUsageOfTheirPosition) {
    struct Row {
        std::uint16_t code;
        std::optional<std::uint8_t> usage;
    };
    // F13 is usage 0x68, so F20, seven further, is 0x6F. F21 gives no usage here although the
    // first test names usages up to F24: naming covers more keys than capture does.
    const Row rows[] = {
        {KEY_A, 0x04},
        {KEY_GRAVE, 0x35},
        {KEY_102ND, 0x64},
        {KEY_BACKSLASH, 0x31},
        {KEY_ESC, 0x29},
        {KEY_F1, 0x3A},
        {KEY_F20, 0x6F},
        {KEY_KPENTER, 0x58},
        {KEY_NUMLOCK, 0x53},
        {KEY_COMPOSE, 0x65},
        {KEY_CAPSLOCK, 0x39},
        // No capture: beyond F20, Print Screen, the modifiers, consumer keys, nothing.
        {KEY_F21, std::nullopt},
        {KEY_SYSRQ, std::nullopt},
        {KEY_LEFTCTRL, std::nullopt},
        {KEY_PLAYPAUSE, std::nullopt},
        {0, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(keyUsage(row.code), row.usage) << row.code;
}

TEST(CapturedKey, KeysBecomeKeystrokesOfTheLayout) {
    // The usages listed are K, Escape, the grave key and F1. A press must match one of them to be
    // captured.
    InputLayout withModifiers(
        InputLayout::Fields{.keys = {0x0E, 0x29, 0x35, 0x3A}, .allowsModifiers = true});
    InputLayout withoutModifiers(
        InputLayout::Fields{.keys = {0x0E, 0x29}, .allowsModifiers = false});
    using Kind = CapturedKey::Kind;
    const HeldModifiers none;
    const HeldModifiers superShift{.shift = true, .super = true};
    struct Row {
        // Held by reference, so the layouts must be named objects that outlive the rows.
        const InputLayout& layout;
        std::uint16_t code;
        HeldModifiers held;
        CapturedKey captured;
    };
    // Held modifiers become left-hand bits: Shift 0x02 + Super 0x08 = 0x0A, and Control 0x01 + Alt
    // 0x04 = 0x05. A layout that does not allow modifiers still accepts K but drops them to 0x00.
    // J has a valid usage and is refused only because the layout does not list it.
    const Row rows[] = {
        {withModifiers, KEY_K, superShift, {Kind::key, 0x0A, 0x0E}},
        {withoutModifiers, KEY_K, superShift, {Kind::key, 0x00, 0x0E}},
        {withModifiers, KEY_K, {.control = true, .alt = true}, {Kind::key, 0x05, 0x0E}},
        {withModifiers, KEY_GRAVE, none, {Kind::key, 0x00, 0x35}},
        // Escape is never a key, even for a device that lists it.
        {withModifiers, KEY_ESC, superShift, {Kind::escape}},
        {withoutModifiers, KEY_ESC, none, {Kind::escape}},
        {withModifiers, KEY_J, none, {Kind::refused}},
        {withModifiers, KEY_SYSRQ, none, {Kind::refused}},
        {withModifiers, KEY_LEFTSHIFT, none, {Kind::refused}},
        {withModifiers, 0x2FF, none, {Kind::refused}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CapturedKey::make(row.code, row.held, row.layout), row.captured) << row.code;
}

TEST(CapLegend, PrefersTheFixedLegendThenTheCapsActionThenTheShownAction) {
    KeyboardArrangement arrangement;
    // Slot 1 has both a fixed legend and a cap action (B), so getting Fn proves the legend wins.
    // Slot 2 has only the action and gives C.
    arrangement.legends = {{1, "Fn"}};
    arrangement.caps = {{1, InputAction::key(0, 0x05)}, {2, InputAction::key(0, 0x06)}};
    const InputLayout drawn(InputLayout::Fields{.arrangement = arrangement});
    // Without an arrangement there is neither a legend nor a cap action, so even slot 1 falls
    // through to the shown action, Shift with D.
    const InputLayout plain(InputLayout::Fields{});
    const auto shown = InputAction::key(0x02, 0x07);
    const Localizer keys = keyTextLocalizer();
    EXPECT_EQ(capLegend(1, shown, drawn, keys), "Fn");
    EXPECT_EQ(capLegend(2, shown, drawn, keys), "C");
    EXPECT_EQ(capLegend(3, shown, drawn, keys), "\u21E7D");
    EXPECT_EQ(capLegend(3, std::nullopt, drawn, keys), "");
    EXPECT_EQ(capLegend(1, shown, plain, keys), "\u21E7D");
    EXPECT_EQ(capLegend(1, std::nullopt, plain, keys), "");
}

}  // namespace
}  // namespace cobaltine

namespace cobaltine {
namespace {

// Every title the application can make has an English text (the tests fail on a missing one).
TEST(KeyNames, EveryTitleOfTheApplicationHasAText) {
    const InputLayout layout(InputLayout::Fields{});
    // Usage 0 is no key and is left out. The counter is an int because a std::uint8_t would wrap
    // from 255 to 0 and the loop would not end.
    for (int usage = 1; usage < 256; ++usage) {
        EXPECT_FALSE(keyTitle(std::uint8_t(usage), appLocalizer()).empty());
        EXPECT_FALSE(
            inputTitle(InputAction::holdTap(0x01, std::uint8_t(usage)), layout, appLocalizer())
                .empty());
    }
    // Catalog entries may come without an action, so the optional is tested before it is
    // dereferenced.
    for (const auto& entry : layout.catalog(std::nullopt))
        if (entry.action) {
            EXPECT_FALSE(inputTitle(*entry.action, layout, appLocalizer()).empty());
        }
    // The vendor action's identifier must appear in the title, so that unknown actions stay
    // distinguishable.
    EXPECT_EQ(inputTitle(InputAction::vendor("0B 01", {}), layout, appLocalizer()),
              "Unknown (0B 01)");
}

}  // namespace
}  // namespace cobaltine
