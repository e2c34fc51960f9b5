#pragma once
// KeyStroke: one key press the software remapper posts: a Linux key code, the modifier flags held
// with it and a short label for display. Flags use fixed bit values, the ones stored in the
// user's actions: Shift 0x20000, Control 0x40000, Alt 0x80000, Super 0x100000.
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "app/inputs/HeldModifiers.h"

namespace cobaltine {

struct KeyStroke {
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t altFlag = 0x80000;
    static constexpr std::uint64_t superFlag = 0x100000;
    // The four modifier bits; no other flag survives validation.
    static constexpr std::uint64_t modifierMask = 0x1E0000;
    // The most scalars a cleaned label keeps.
    static constexpr std::size_t labelLength = 8;

    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::string label;

    // The stroke of a key pressed with `held`: the flags of the held modifiers, and a label of
    // their marks (⌃⌥⇧⌘ in that order) followed by the key's name: its fixed name (↩ ⇥ ␣ ⌫, the
    // arrows, F1-F12), else `baseText` upper-cased when it is printable, else "#" and the code.
    [[nodiscard]] static KeyStroke make(std::uint16_t linuxCode, HeldModifiers held,
                                        std::string_view baseText);

    // The label as stored: alphabetic scalars and those above the space other than delete, at
    // most `labelLength` of them.
    [[nodiscard]] static std::string cleanedLabel(std::string_view label);

    // {"keyCode": …, "flags": …, "label": …}
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // All three members required: keyCode an integer of 0…65535, flags an unsigned integer,
    // label a string; other members are ignored.
    [[nodiscard]] static std::expected<KeyStroke, std::string> fromJson(const nlohmann::json& json);

    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

inline void PrintTo(const KeyStroke& stroke, std::ostream* out) {
    *out << "KeyStroke(" << stroke.keyCode << ", 0x" << std::hex << stroke.flags << std::dec
         << ", \"" << stroke.label << "\")";
}

}  // namespace cobaltine
