#pragma once
// Key names: the short texts the input editor prints for HID keyboard-page usages (0x04 is A,
// 0x28 Return, 0xE0 Left Control; 0 is no key) on key caps, in action titles and in the keystroke
// field, and the usage a Linux key code (evdev KEY_*) types. Letters, digits and punctuation are
// printed as the user's keyboard layout shows them (read once per run, see RunKeymap), else with
// their US names. The tables are built once, on first use, and never change.
//
// Linux key codes name key positions, not what the layout prints, so KEY_GRAVE is always 0x35 and
// KEY_102ND always 0x64, on ISO keyboards as on the others.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/inputs/Localizer.h"

namespace cobaltine {

// One modifier bit of a HID boot keyboard report and its mark.
struct ModifierSymbol {
    std::uint8_t mask = 0;
    std::string_view symbol;
};

// The left-hand modifier marks in switch order: control, shift, alt (option), super (command).
inline constexpr std::array<ModifierSymbol, 4> modifierSymbols{{
    {0x01, "\u2303"},
    {0x02, "\u21E7"},
    {0x04, "\u2325"},
    {0x08, "\u2318"},
}};

// The short legend printed on a cap: the layout's text, a special or keypad key's symbol, the US
// name, or "0x%02X" for a usage no table knows; the empty text for 0.
[[nodiscard]] std::string keyName(std::uint8_t usage);
// The spoken name: the localized "key.<name>" of a special key, "key.keypad" with the symbol of a
// keypad key, else `keyName`.
[[nodiscard]] std::string keyTitle(std::uint8_t usage, const Localizer& localizer);
// What a cap prints: `keyName`, except the Menu key's word, which is its title in the user's
// language rather than English under another language's texts.
[[nodiscard]] std::string keyCap(std::uint8_t usage, const Localizer& localizer);
// The marks of the set modifier bits (left hand first), then `keyCap` of the usage.
[[nodiscard]] std::string keyLegend(std::uint8_t modifiers, std::uint8_t usage,
                                    const Localizer& localizer);
// The usage a Linux key code types; none for a code no table holds.
[[nodiscard]] std::optional<std::uint8_t> keyUsage(std::uint16_t linuxCode);

// The Linux key code of a keyboard-page usage; 0 for a usage without one.
[[nodiscard]] std::uint16_t keyboardKeyCode(std::uint8_t usage);

// The keys whose printed text comes from the keyboard layout, as (usage, Linux key code): the
// letters, digits and punctuation, and the ISO key beside the left Shift.
[[nodiscard]] const std::vector<std::pair<std::uint8_t, std::uint16_t>>& layoutKeys();

}  // namespace cobaltine
