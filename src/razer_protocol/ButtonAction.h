#pragma once
// ButtonAction: what one button or key of a Razer profile does, and its 7-byte wire block.
// Blocks read from a device that no rule recognises, or that do not re-encode to exactly
// themselves, become `unknown` holding the device's bytes, so writing them back is lossless.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "peripherals/Bytes.h"
#include "peripherals/device/ClosedRange.h"
#include "razer_protocol/MacroMode.h"
#include "razer_protocol/MouseFunction.h"

namespace cobaltine::razer {

class ButtonAction {
  public:
    // The cases in declaration order; hashing follows it.
    enum class Case : std::uint8_t {
        disabled,
        mouse,
        key,    // a plain keystroke as a mouse button sends it
        chord,  // a keystroke with modifiers, and every keystroke on a keyboard
        dpiUp,
        dpiDown,
        dpiCycle,
        profile,
        media,            // consumer usage
        firmwareDefault,  // the firmware's own function of the button with that id
        tiltLeft,
        tiltRight,
        wheelMode,
        doubleClick,
        dpiHeld,        // DPI while held
        profileSelect,  // profile number
        fn,
        macroKey,  // number
        macro,
        unknown,  // the raw block
    };

    // A HID modifier byte (bit 0 left control ... bit 3 left GUI, bits 4-7 the right-hand
    // ones) and a HID keyboard usage.
    struct Keystroke {
        std::uint8_t modifiers = 0;
        std::uint8_t usage = 0;
        friend constexpr bool operator==(const Keystroke&, const Keystroke&) = default;
    };
    struct Macro {
        std::uint16_t id = 0;
        MacroMode mode = MacroMode::whileHeld;
        friend constexpr bool operator==(const Macro&, const Macro&) = default;
    };
    // media and dpiHeld carry 16 bits; firmwareDefault, profileSelect and macroKey 8 bits.
    using Payload = std::variant<std::monostate, MouseFunction, Keystroke, std::uint16_t,
                                 std::uint8_t, Macro, Bytes>;

    static constexpr std::size_t blockLength = 7;
    // The keyboard usages a keystroke may carry.
    static constexpr ClosedRange keyUsages{0x04, 0x73};

    static ButtonAction disabled() { return {Case::disabled, {}}; }
    static ButtonAction mouse(MouseFunction f) { return {Case::mouse, f}; }
    static ButtonAction key(std::uint8_t modifiers, std::uint8_t usage) {
        return {Case::key, Keystroke{modifiers, usage}};
    }
    static ButtonAction chord(std::uint8_t modifiers, std::uint8_t usage) {
        return {Case::chord, Keystroke{modifiers, usage}};
    }
    static ButtonAction dpiUp() { return {Case::dpiUp, {}}; }
    static ButtonAction dpiDown() { return {Case::dpiDown, {}}; }
    static ButtonAction dpiCycle() { return {Case::dpiCycle, {}}; }
    static ButtonAction profile() { return {Case::profile, {}}; }
    static ButtonAction media(std::uint16_t usage) { return {Case::media, usage}; }
    static ButtonAction firmwareDefault(std::uint8_t code) { return {Case::firmwareDefault, code}; }
    static ButtonAction tiltLeft() { return {Case::tiltLeft, {}}; }
    static ButtonAction tiltRight() { return {Case::tiltRight, {}}; }
    static ButtonAction wheelMode() { return {Case::wheelMode, {}}; }
    static ButtonAction doubleClick() { return {Case::doubleClick, {}}; }
    static ButtonAction dpiHeld(std::uint16_t dpi) { return {Case::dpiHeld, dpi}; }
    static ButtonAction profileSelect(std::uint8_t number) { return {Case::profileSelect, number}; }
    static ButtonAction fn() { return {Case::fn, {}}; }
    // number at most 11 (the block holds 0xF4 + number).
    static ButtonAction macroKey(std::uint8_t number);
    static ButtonAction macro(std::uint16_t id, MacroMode mode) {
        return {Case::macro, Macro{id, mode}};
    }
    // At most 7 bytes.
    static ButtonAction unknown(Bytes block);

    // The action of a 7-byte block (any other length is a programming error); never fails.
    [[nodiscard]] static ButtonAction fromBlock(ByteView block);

    // On a mouse a keystroke without modifiers is `key`; everything else is `chord`.
    [[nodiscard]] static ButtonAction keystroke(std::uint8_t modifiers, std::uint8_t usage,
                                                bool onKeyboard);

    // The 7-byte wire block.
    [[nodiscard]] Bytes block() const;

    // The payload of `key` and `chord`; none for the other actions.
    [[nodiscard]] std::optional<Keystroke> keystroke() const;

    // Whether the action may be written to the button or key with that id.
    [[nodiscard]] bool isAssignable(std::uint8_t buttonID) const;

    [[nodiscard]] Case kind() const { return kind_; }
    [[nodiscard]] const Payload& payload() const { return payload_; }
    // The payload when it is of type P, else none: `action.as<MouseFunction>()`.
    template <class P>
    [[nodiscard]] std::optional<P> as() const {
        if (const P* p = std::get_if<P>(&payload_)) return *p;
        return std::nullopt;
    }

    friend bool operator==(const ButtonAction&, const ButtonAction&) = default;

  private:
    ButtonAction(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    Case kind_;
    Payload payload_;
};

}  // namespace cobaltine::razer

template <>
struct std::hash<cobaltine::razer::ButtonAction> {
    std::size_t operator()(const cobaltine::razer::ButtonAction& action) const noexcept;
};
