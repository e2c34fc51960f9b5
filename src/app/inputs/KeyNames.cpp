/*
 * Turns keyboard-page usages into text and Linux key codes back into usages, through static tables
 * asked in a fixed order. `keyName` asks the layout first, then the special keys, the keypad and
 * the US names, while `keyTitle` puts the special and keypad tables ahead of the layout. The way
 * back, `keyUsages`, is derived from the same tables by way of `keyboardKeyCode`, so a row added
 * to one of them as typeable can be looked up by its code too.
 */
#include "app/inputs/KeyNames.h"

#include <fmt/format.h>

#include <map>

#include "app/inputs/RunKeymap.h"
#include "device_hid/linux/HidKeyCodes.h"

namespace cobaltine {

namespace {

// Both views point at the literals of the table below, so a row owns no text.
struct SpecialKey {
    std::string_view symbol;
    std::string_view name;   // the suffix of its title's key, "key." + name
    bool isTypeable;         // a keyboard can type it while a key is being captured
    bool capIsWord = false;  // its cap prints a word, in the user's language
};

// Special keys by usage. Print Screen, Scroll Lock, Pause and the eight modifiers are never
// captured: a modifier alone is no key press, and the other three are taken by the desktop.
const std::map<std::uint8_t, SpecialKey>& specialKeys() {
    // Only the 0x65 row sets `capIsWord`. The other rows leave it false, so a cap prints "PrtSc"
    // or "Ins" as it stands in every language.
    static const std::map<std::uint8_t, SpecialKey> table{
        {0x28, {"\u21A9", "return", true}},
        {0x29, {"\u238B", "escape", true}},
        {0x2A, {"\u232B", "backspace", true}},
        {0x2B, {"\u21E5", "tab", true}},
        {0x2C, {"\u2423", "space", true}},
        {0x39, {"\u21EA", "capsLock", true}},
        {0x46, {"PrtSc", "printScreen", false}},
        {0x47, {"ScrLk", "scrollLock", false}},
        {0x48, {"Pause", "pause", false}},
        {0x49, {"Ins", "insert", true}},
        {0x4A, {"\u2196", "home", true}},
        {0x4B, {"\u21DE", "pageUp", true}},
        {0x4C, {"\u2326", "forwardDelete", true}},
        {0x4D, {"\u2198", "end", true}},
        {0x4E, {"\u21DF", "pageDown", true}},
        {0x4F, {"\u2192", "right", true}},
        {0x50, {"\u2190", "left", true}},
        {0x51, {"\u2193", "down", true}},
        {0x52, {"\u2191", "up", true}},
        {0x53, {"Num", "numLock", true}},
        {0x65, {"Menu", "menu", true, true}},
        {0xE0, {"\u2303", "leftControl", false}},
        {0xE1, {"\u21E7", "leftShift", false}},
        {0xE2, {"\u2325", "leftOption", false}},
        {0xE3, {"\u2318", "leftCommand", false}},
        {0xE4, {"\u2303 \u25B8", "rightControl", false}},
        {0xE5, {"\u21E7 \u25B8", "rightShift", false}},
        {0xE6, {"\u2325 \u25B8", "rightOption", false}},
        {0xE7, {"\u2318 \u25B8", "rightCommand", false}},
    };
    return table;
}

// Keypad keys by usage, with their symbols. Num Lock is a special key.
const std::map<std::uint8_t, std::string_view>& keypadKeys() {
    // 0x58 carries the same mark as Return (0x28). Their titles tell them apart: one is
    // "key.return", the other "key.keypad" with the mark as its argument.
    static const std::map<std::uint8_t, std::string_view> table{
        {0x54, "/"}, {0x55, "*"}, {0x56, "\u2212"}, {0x57, "+"}, {0x58, "\u21A9"}, {0x59, "1"},
        {0x5A, "2"}, {0x5B, "3"}, {0x5C, "4"},      {0x5D, "5"}, {0x5E, "6"},      {0x5F, "7"},
        {0x60, "8"}, {0x61, "9"}, {0x62, "0"},      {0x63, "."},
    };
    return table;
}

// The function keys a keyboard can type while a key is captured: F1 to F12, then F13 to F20.
constexpr std::array<std::uint8_t, 20> functionKeys{0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                                    0x41, 0x42, 0x43, 0x44, 0x45, 0x68, 0x69,
                                                    0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F};

// Letters, digits and punctuation: 0x04-0x27, then 0x2D-0x38.
std::vector<std::uint8_t> standardUsages() {
    // The gap from 0x28 to 0x2C belongs to `specialKeys`. The ascending order matters to
    // `keyUsages`, where the first usage put for a code wins.
    std::vector<std::uint8_t> usages;
    for (int usage = 0x04; usage <= 0x27; ++usage)
        usages.push_back(std::uint8_t(usage));
    for (int usage = 0x2D; usage <= 0x38; ++usage)
        usages.push_back(std::uint8_t(usage));
    return usages;
}

// Linux key code to usage. A code two usages share keeps the lower usage: KEY_BACKSLASH is 0x31,
// never the non-US "#" (0x32) that the layout puts on the same key.
const std::map<std::uint16_t, std::uint8_t>& keyUsages() {
    static const std::map<std::uint16_t, std::uint8_t> table = [] {
        std::map<std::uint16_t, std::uint8_t> codes;
        // `try_emplace` leaves an entry that is already there, so the order of the calls below
        // decides who owns a shared code. A usage without a code is skipped, or all such usages
        // would meet under code 0.
        const auto put = [&codes](std::uint8_t usage) {
            if (const std::uint16_t code = keyboardKeyCode(usage); code != 0)
                codes.try_emplace(code, usage);
        };
        for (std::uint8_t usage : standardUsages())
            put(usage);
        // The ISO key lies outside both ranges of `standardUsages`, so it is put by itself, as in
        // `layoutKeys`.
        put(0x64);
        // Rows that are not typeable stay out, so `keyUsage` answers none for a modifier's code.
        for (const auto& [usage, key] : specialKeys())
            if (key.isTypeable) put(usage);
        for (std::uint8_t usage : functionKeys)
            put(usage);
        for (const auto& [usage, symbol] : keypadKeys())
            put(usage);
        return codes;
    }();
    return table;
}

// The last resort of `keyName`, by ranges: 0x1D gives "Z", 0x33 gives `punctuation[6]`, ";", and
// 0x3A gives "F1". Usage 0 is answered first, or it would fall through to the last line and print
// "0x00".
std::string fixedName(std::uint8_t usage) {
    static constexpr std::string_view punctuation[] = {"-", "=", "[", "]", "\\", "#",
                                                       ";", "'", "`", ",", ".",  "/"};
    if (usage == 0) return {};
    if (usage >= 0x04 && usage <= 0x1D) return std::string(1, char('A' + (usage - 0x04)));
    if (usage >= 0x1E && usage <= 0x26) return std::string(1, char('1' + (usage - 0x1E)));
    // Zero follows nine in usage order but not in ASCII: '1' + 9 would be ':'.
    if (usage == 0x27) return "0";
    if (usage >= 0x2D && usage <= 0x38) return std::string(punctuation[usage - 0x2D]);
    if (usage >= 0x3A && usage <= 0x45) return fmt::format("F{}", usage - 0x3A + 1);
    // This range ends at F24 (0x73), while `functionKeys` ends at F20 (0x6F): the last four have a
    // name but are not found by `keyUsage`.
    if (usage >= 0x68 && usage <= 0x73) return fmt::format("F{}", usage - 0x68 + 13);
    return fmt::format("0x{:02X}", usage);
}

}  // namespace

// The lookup key holds the usage page, 0x07, in its upper 32 bits and the usage below it, so 0x04
// is looked up as 0x700000004.
std::uint16_t keyboardKeyCode(std::uint8_t usage) {
    return HidKeyCodes::keyCode(std::uint64_t{0x07} << 32 | usage).value_or(0);
}

// Unlike `keyUsages`, this drops nothing: a usage without a code is listed with 0, and 0x31 and
// 0x32 both stay even when they share a code.
const std::vector<std::pair<std::uint8_t, std::uint16_t>>& layoutKeys() {
    static const std::vector<std::pair<std::uint8_t, std::uint16_t>> table = [] {
        std::vector<std::pair<std::uint8_t, std::uint16_t>> keys;
        for (std::uint8_t usage : standardUsages())
            keys.emplace_back(usage, keyboardKeyCode(usage));
        keys.emplace_back(std::uint8_t{0x64}, keyboardKeyCode(0x64));
        return keys;
    }();
    return table;
}

// The layout's text wins over every fixed one. Without it, 0x1E reaches `fixedName` and gives "1",
// while the keypad's 0x59 gets its "1" from `keypadKeys`.
std::string keyName(std::uint8_t usage) {
    const LayoutNames& names = RunKeymap::shared().layoutNames();
    if (const auto found = names.find(usage); found != names.end()) return found->second;
    if (const auto special = specialKeys().find(usage); special != specialKeys().end())
        return std::string(special->second.symbol);
    if (const auto keypad = keypadKeys().find(usage); keypad != keypadKeys().end())
        return std::string(keypad->second);
    return fixedName(usage);
}

std::string keyCap(std::uint8_t usage, const Localizer& localizer) {
    if (const auto special = specialKeys().find(usage);
        special != specialKeys().end() && special->second.capIsWord)
        return keyTitle(usage, localizer);
    return keyName(usage);
}

// 0xE0 becomes the text of "key.leftControl", and 0x55 that of "key.keypad" with "*". Letters,
// digits and punctuation are in neither table and are spoken as printed.
std::string keyTitle(std::uint8_t usage, const Localizer& localizer) {
    if (const auto special = specialKeys().find(usage); special != specialKeys().end())
        return localizer("key." + std::string(special->second.name));
    if (const auto keypad = keypadKeys().find(usage); keypad != keypadKeys().end())
        return localizer("key.keypad", keypad->second);
    return keyName(usage);
}

// The low four bits are the left-hand modifiers and the high four the right-hand ones. With US
// names, modifiers 0x12 and usage 0x04 give the left Shift mark, then the right Control mark, then
// "A".
std::string keyLegend(std::uint8_t modifiers, std::uint8_t usage, const Localizer& localizer) {
    static constexpr std::array<ModifierSymbol, 4> rightModifierSymbols{{
        {0x10, "\u2303 \u25B8"},
        {0x20, "\u21E7 \u25B8"},
        {0x40, "\u2325 \u25B8"},
        {0x80, "\u2318 \u25B8"},
    }};
    std::string legend;
    for (const auto& row : modifierSymbols)
        if (modifiers & row.mask) legend += row.symbol;
    for (const auto& row : rightModifierSymbols)
        if (modifiers & row.mask) legend += row.symbol;
    return legend + keyCap(usage, localizer);
}

// Code 0 is never found, because `keyUsages` takes no usage whose code is 0.
std::optional<std::uint8_t> keyUsage(std::uint16_t linuxCode) {
    const auto& table = keyUsages();
    if (const auto found = table.find(linuxCode); found != table.end()) return found->second;
    return std::nullopt;
}

}  // namespace cobaltine
