/*
 * Translates between HID usages and Linux key codes using two constant tables, one for each
 * supported usage page. A lookup splits the combined usage into page and code, picks the table by
 * page and binary-searches it; the listing walks the same tables and puts page and code back
 * together. The search relies on the tables being in ascending usage order, which is checked when
 * the code is compiled. There is no mutable state, so calls may come in any order and from any
 * thread.
 */
#include "device_hid/linux/HidKeyCodes.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace cobaltine::HidKeyCodes {

namespace {

using Entry = std::pair<std::uint16_t, std::uint16_t>;  // HID usage, Linux key code

// Keyboard/Keypad page, in usage order.
constexpr std::array keyboard = std::to_array<Entry>({
    {0x04, KEY_A},
    {0x05, KEY_B},
    {0x06, KEY_C},
    {0x07, KEY_D},
    {0x08, KEY_E},
    {0x09, KEY_F},
    {0x0A, KEY_G},
    {0x0B, KEY_H},
    {0x0C, KEY_I},
    {0x0D, KEY_J},
    {0x0E, KEY_K},
    {0x0F, KEY_L},
    {0x10, KEY_M},
    {0x11, KEY_N},
    {0x12, KEY_O},
    {0x13, KEY_P},
    {0x14, KEY_Q},
    {0x15, KEY_R},
    {0x16, KEY_S},
    {0x17, KEY_T},
    {0x18, KEY_U},
    {0x19, KEY_V},
    {0x1A, KEY_W},
    {0x1B, KEY_X},
    {0x1C, KEY_Y},
    {0x1D, KEY_Z},
    {0x1E, KEY_1},
    {0x1F, KEY_2},
    {0x20, KEY_3},
    {0x21, KEY_4},
    {0x22, KEY_5},
    {0x23, KEY_6},
    {0x24, KEY_7},
    {0x25, KEY_8},
    {0x26, KEY_9},
    {0x27, KEY_0},
    {0x28, KEY_ENTER},
    {0x29, KEY_ESC},
    {0x2A, KEY_BACKSPACE},
    {0x2B, KEY_TAB},
    {0x2C, KEY_SPACE},
    {0x2D, KEY_MINUS},
    {0x2E, KEY_EQUAL},
    {0x2F, KEY_LEFTBRACE},
    {0x30, KEY_RIGHTBRACE},
    {0x31, KEY_BACKSLASH},
    {0x32, KEY_BACKSLASH},  // Non-US # and ~: the key the layout puts there
    {0x33, KEY_SEMICOLON},
    {0x34, KEY_APOSTROPHE},
    {0x35, KEY_GRAVE},
    {0x36, KEY_COMMA},
    {0x37, KEY_DOT},
    {0x38, KEY_SLASH},
    {0x39, KEY_CAPSLOCK},
    {0x3A, KEY_F1},
    {0x3B, KEY_F2},
    {0x3C, KEY_F3},
    {0x3D, KEY_F4},
    {0x3E, KEY_F5},
    {0x3F, KEY_F6},
    {0x40, KEY_F7},
    {0x41, KEY_F8},
    {0x42, KEY_F9},
    {0x43, KEY_F10},
    {0x44, KEY_F11},
    {0x45, KEY_F12},
    {0x46, KEY_SYSRQ},  // Print Screen
    {0x47, KEY_SCROLLLOCK},
    {0x48, KEY_PAUSE},
    {0x49, KEY_INSERT},
    {0x4A, KEY_HOME},
    {0x4B, KEY_PAGEUP},
    {0x4C, KEY_DELETE},
    {0x4D, KEY_END},
    {0x4E, KEY_PAGEDOWN},
    {0x4F, KEY_RIGHT},
    {0x50, KEY_LEFT},
    {0x51, KEY_DOWN},
    {0x52, KEY_UP},
    {0x53, KEY_NUMLOCK},
    {0x54, KEY_KPSLASH},
    {0x55, KEY_KPASTERISK},
    {0x56, KEY_KPMINUS},
    {0x57, KEY_KPPLUS},
    {0x58, KEY_KPENTER},
    {0x59, KEY_KP1},
    {0x5A, KEY_KP2},
    {0x5B, KEY_KP3},
    {0x5C, KEY_KP4},
    {0x5D, KEY_KP5},
    {0x5E, KEY_KP6},
    {0x5F, KEY_KP7},
    {0x60, KEY_KP8},
    {0x61, KEY_KP9},
    {0x62, KEY_KP0},
    {0x63, KEY_KPDOT},
    {0x64, KEY_102ND},    // Non-US \ and |
    {0x65, KEY_COMPOSE},  // Application
    {0x66, KEY_POWER},
    {0x67, KEY_KPEQUAL},
    {0x68, KEY_F13},
    {0x69, KEY_F14},
    {0x6A, KEY_F15},
    {0x6B, KEY_F16},
    {0x6C, KEY_F17},
    {0x6D, KEY_F18},
    {0x6E, KEY_F19},
    {0x6F, KEY_F20},
    {0x70, KEY_F21},
    {0x71, KEY_F22},
    {0x72, KEY_F23},
    {0x73, KEY_F24},
    {0x75, KEY_HELP},
    {0x76, KEY_MENU},
    {0x77, KEY_SELECT},
    {0x78, KEY_STOP},
    {0x79, KEY_AGAIN},
    {0x7A, KEY_UNDO},
    {0x7B, KEY_CUT},
    {0x7C, KEY_COPY},
    {0x7D, KEY_PASTE},
    {0x7E, KEY_FIND},
    {0x7F, KEY_MUTE},
    {0x80, KEY_VOLUMEUP},
    {0x81, KEY_VOLUMEDOWN},
    {0x85, KEY_KPCOMMA},
    {0x87, KEY_RO},                // International1
    {0x88, KEY_KATAKANAHIRAGANA},  // International2
    {0x89, KEY_YEN},               // International3
    {0x8A, KEY_HENKAN},            // International4
    {0x8B, KEY_MUHENKAN},          // International5
    {0x8C, KEY_KPJPCOMMA},         // International6
    {0x90, KEY_HANGEUL},           // LANG1
    {0x91, KEY_HANJA},             // LANG2
    {0x92, KEY_KATAKANA},          // LANG3
    {0x93, KEY_HIRAGANA},          // LANG4
    {0x94, KEY_ZENKAKUHANKAKU},    // LANG5
    {0xE0, KEY_LEFTCTRL},
    {0xE1, KEY_LEFTSHIFT},
    {0xE2, KEY_LEFTALT},
    {0xE3, KEY_LEFTMETA},
    {0xE4, KEY_RIGHTCTRL},
    {0xE5, KEY_RIGHTSHIFT},
    {0xE6, KEY_RIGHTALT},
    {0xE7, KEY_RIGHTMETA},
});

// Consumer page, in usage order: the media, screen and power keys, and the common application
// launch (AL) and application control (AC) keys.
constexpr std::array consumer = std::to_array<Entry>({
    {0x030, KEY_POWER},        {0x032, KEY_SLEEP},          {0x040, KEY_MENU},
    {0x06F, KEY_BRIGHTNESSUP}, {0x070, KEY_BRIGHTNESSDOWN}, {0x0B0, KEY_PLAY},
    {0x0B1, KEY_PAUSECD},      {0x0B2, KEY_RECORD},         {0x0B3, KEY_FASTFORWARD},
    {0x0B4, KEY_REWIND},       {0x0B5, KEY_NEXTSONG},       {0x0B6, KEY_PREVIOUSSONG},
    {0x0B7, KEY_STOPCD},       {0x0B8, KEY_EJECTCD},        {0x0CD, KEY_PLAYPAUSE},
    {0x0E2, KEY_MUTE},         {0x0E9, KEY_VOLUMEUP},       {0x0EA, KEY_VOLUMEDOWN},
    {0x183, KEY_CONFIG},  // AL Consumer Control Configuration
    {0x18A, KEY_MAIL},    // AL Email Reader
    {0x192, KEY_CALC},    // AL Calculator
    {0x194, KEY_FILE},    // AL Local Machine Browser
    {0x196, KEY_WWW},     // AL Internet Browser
    {0x19E, KEY_COFFEE},  // AL Terminal Lock/Screensaver
    {0x201, KEY_NEW},          {0x202, KEY_OPEN},           {0x203, KEY_CLOSE},
    {0x204, KEY_EXIT},         {0x207, KEY_SAVE},           {0x208, KEY_PRINT},
    {0x21A, KEY_UNDO},         {0x21B, KEY_COPY},           {0x21C, KEY_CUT},
    {0x21D, KEY_PASTE},        {0x21F, KEY_FIND},           {0x221, KEY_SEARCH},
    {0x223, KEY_HOMEPAGE},     {0x224, KEY_BACK},           {0x225, KEY_FORWARD},
    {0x226, KEY_STOP},         {0x227, KEY_REFRESH},        {0x22A, KEY_BOOKMARKS},
    {0x22D, KEY_ZOOMIN},       {0x22E, KEY_ZOOMOUT},        {0x279, KEY_REDO},
});

// Compares usages alone, because the key codes beside them follow no order. Two equal neighbouring
// usages would still count as sorted, and `find` would then return the first of them, so a new row
// needs a usage its table does not have yet.
constexpr bool isSorted(std::span<const Entry> table) {
    return std::is_sorted(table.begin(), table.end(),
                          [](const Entry& a, const Entry& b) { return a.first < b.first; });
}
// Stops the build when a row is added out of place. Without it the binary search in `find` could
// miss usages that are in the table.
static_assert(isSorted(keyboard) && isSorted(consumer));

// Binary search for the first row whose usage is not below the wanted one, followed by a test for
// an exact match. Keyboard usage 0x74 has no row: the search stops at 0x75, the usages differ and
// the result is none. `usage` stays 64 bits wide here, so a large value is compared as it is and
// not cut down to the 16 bits of a row.
std::optional<std::uint16_t> find(std::span<const Entry> table, std::uint64_t usage) {
    const auto it = std::lower_bound(
        table.begin(), table.end(), usage,
        [](const Entry& entry, std::uint64_t value) { return entry.first < value; });
    // The end test has to come first: a usage above the last row, such as 0xE8 on the keyboard
    // page, leaves `it` at the end, where it must not be dereferenced.
    if (it == table.end() || it->first != usage) return std::nullopt;
    return it->second;
}

}  // namespace

// The page sits in the upper 32 bits and the code in the lower 32. For 0x7'0000'0004 the page is
// 0x07 and the code 0x04, which gives KEY_A; for 0xC'0000'00E9 the page is 0x0C and the code 0xE9,
// which gives KEY_VOLUMEUP.
std::optional<std::uint16_t> keyCode(std::uint64_t usage) {
    const std::uint64_t page = usage >> 32;
    // Keeps the whole lower half, so a code too large for a table row finds nothing: 0x7'0001'0004
    // becomes 0x10004 and does not pass for 0x04.
    const std::uint64_t code = usage & 0xFFFF'FFFF;
    if (page == 0x07) return find(keyboard, code);
    if (page == 0x0C) return find(consumer, code);
    return std::nullopt;
}

// Builds a new vector on each call by undoing the split that `keyCode` makes, so passing a
// returned usage to `keyCode` gives the code paired with it.
std::vector<std::pair<std::uint64_t, std::uint16_t>> all() {
    std::vector<std::pair<std::uint64_t, std::uint16_t>> codes;
    // The page constant is made 64 bits wide before the shift, since shifting a 32-bit int by 32
    // is undefined. Usage 0x04 becomes 0x7'0000'0004. Key codes can repeat in the result: 0x31 and
    // 0x32 both give KEY_BACKSLASH, so it cannot be turned into a map from code to usage without
    // losing entries.
    for (const auto& [usage, code] : keyboard)
        codes.emplace_back(std::uint64_t{0x07} << 32 | usage, code);
    // Some codes already listed for the keyboard page come up again here, KEY_MUTE and KEY_POWER
    // among them, under their consumer usages.
    for (const auto& [usage, code] : consumer)
        codes.emplace_back(std::uint64_t{0x0C} << 32 | usage, code);
    return codes;
}

}  // namespace cobaltine::HidKeyCodes
