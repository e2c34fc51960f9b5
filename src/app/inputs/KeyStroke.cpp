/*
 * Builds key strokes from a pressed key, filters their labels and converts them to and from JSON.
 * `make` collects flags and label marks in one pass and then appends a single key name. The steps
 * are independent: `make` does not run its label through `cleanedLabel`, and `fromJson` checks
 * types and the key code's range but returns flags and label as read.
 */
#include "app/inputs/KeyStroke.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/inputs/KeyNames.h"
#include "app/inputs/UnicodeText.h"

namespace cobaltine {

namespace {

// Keys named by a fixed mark or name rather than by what the layout prints, by usage: Return,
// Tab, Space, Backspace, the arrows, F1 to F12.
std::string_view fixedStrokeName(std::uint16_t code) {
    // The rows hold usages, and the loop below turns each into its Linux code to compare it.
    static constexpr std::array<std::pair<std::uint8_t, std::string_view>, 20> names{{
        {0x28, "\u21A9"}, {0x2B, "\u21E5"}, {0x2C, "\u2423"}, {0x2A, "\u232B"}, {0x50, "\u2190"},
        {0x4F, "\u2192"}, {0x51, "\u2193"}, {0x52, "\u2191"}, {0x3A, "F1"},     {0x3B, "F2"},
        {0x3C, "F3"},     {0x3D, "F4"},     {0x3E, "F5"},     {0x3F, "F6"},     {0x40, "F7"},
        {0x41, "F8"},     {0x42, "F9"},     {0x43, "F10"},    {0x44, "F11"},    {0x45, "F12"},
    }};
    // `keyboardKeyCode` gives 0 for a usage without a code, so code 0 could otherwise match such a
    // row.
    if (code == 0) return {};
    for (const auto& [usage, name] : names)
        if (keyboardKeyCode(usage) == code) return name;
    return {};
}

// `all_of` is true for an empty list, hence the separate test. 33 to 126 is visible ASCII, without
// space and delete; beyond it only alphabetic scalars pass.
bool isPrintableKeyText(const std::vector<char32_t>& scalars) {
    return !scalars.empty() && std::ranges::all_of(scalars, [](char32_t scalar) {
        return UnicodeText::isAlphabetic(scalar) || (scalar >= 33 && scalar <= 126);
    });
}

// The JSON library keeps signed and unsigned integers apart, and a value built from a signed 5 is
// not "unsigned", so both kinds are accepted. -1 and 5.0 are refused.
std::expected<std::uint64_t, std::string> unsignedMember(const nlohmann::json& json,
                                                         const char* name) {
    const auto member = json.find(name);
    if (member == json.end()) return std::unexpected(std::string("missing \"") + name + "\"");
    if (member->is_number_unsigned()) return member->get<std::uint64_t>();
    if (member->is_number_integer() && member->get<std::int64_t>() >= 0)
        return std::uint64_t(member->get<std::int64_t>());
    return std::unexpected(std::string("\"") + name + "\" is not an unsigned integer");
}

}  // namespace

// Control and Shift held with KEY_A (30) and base text "a" give flags 0x60000 and the label "⌃⇧A".
// The order of the rows is the order of the marks.
KeyStroke KeyStroke::make(std::uint16_t linuxCode, HeldModifiers held, std::string_view baseText) {
    KeyStroke stroke{linuxCode, 0, {}};
    const std::array<std::tuple<bool, std::uint64_t, std::string_view>, 4> rows{{
        {held.control, controlFlag, "\u2303"},
        {held.alt, altFlag, "\u2325"},
        {held.shift, shiftFlag, "\u21E7"},
        {held.super, superFlag, "\u2318"},
    }};
    for (const auto& [isHeld, flag, symbol] : rows)
        if (isHeld) {
            stroke.flags |= flag;
            stroke.label += symbol;
        }
    if (const auto name = fixedStrokeName(linuxCode); !name.empty()) {
        stroke.label += name;
        return stroke;
    }
    // An empty base text counts as not printable, so code 113 without text is labelled "#113".
    const std::string upper = UnicodeText::upperCased(baseText);
    if (isPrintableKeyText(UnicodeText::scalars(upper)))
        stroke.label += upper;
    else
        stroke.label += "#" + std::to_string(linuxCode);
    return stroke;
}

std::string KeyStroke::cleanedLabel(std::string_view label) {
    std::vector<char32_t> kept;
    for (char32_t scalar : UnicodeText::scalars(label)) {
        // The limit counts the scalars kept, not bytes or scalars read: "a b" uses two of the
        // eight places.
        if (kept.size() == labelLength) break;
        if (UnicodeText::isAlphabetic(scalar) || (scalar > 32 && scalar != 127))
            kept.push_back(scalar);
    }
    return UnicodeText::utf8(kept);
}

// The ordered JSON type keeps the members in the order written here.
nlohmann::ordered_json KeyStroke::toJson() const {
    return {{"keyCode", keyCode}, {"flags", flags}, {"label", label}};
}

// Members are checked in turn, and the first one that fails gives the error.
std::expected<KeyStroke, std::string> KeyStroke::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::unexpected("a key stroke is not an object");
    const auto keyCode = unsignedMember(json, "keyCode");
    if (!keyCode) return std::unexpected(keyCode.error());
    // Checked before the cast to 16 bits below, which would turn 65536 into 0.
    if (*keyCode > 0xFFFF) return std::unexpected("\"keyCode\" is larger than 65535");
    const auto flags = unsignedMember(json, "flags");
    if (!flags) return std::unexpected(flags.error());
    const auto label = json.find("label");
    if (label == json.end() || !label->is_string())
        return std::unexpected("\"label\" is missing or not a string");
    return KeyStroke{std::uint16_t(*keyCode), *flags, label->get<std::string>()};
}

}  // namespace cobaltine
