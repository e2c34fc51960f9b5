#pragma once
// The key codes a software shortcut or macro may press: every Linux key code of a HID
// keyboard-page usage (letters, digits, punctuation, F1-F24, navigation, keypad, international
// and language keys, the modifiers, mute and volume), except Power, which would shut the computer
// down, and Print Screen (KEY_SYSRQ), which with Alt reaches the kernel's SysRq handler. Consumer
// keys (play, brightness, sleep) and code 0 are not among them. The remapper's virtual keyboard
// declares exactly these codes.
#include <cstdint>
#include <set>

namespace cobaltine {

[[nodiscard]] const std::set<std::uint16_t>& acceptedKeyCodes();
[[nodiscard]] bool isAcceptedKeyCode(std::uint16_t code);

}  // namespace cobaltine
