#pragma once
// InputAction: what a button or key does when pressed. Drivers decode their firmware's encodings
// into it and encode it back; the editor offers it; planning compares it. Two actions are equal
// when they have the same case and equal parameters.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "peripherals/Bytes.h"
#include "peripherals/EnumNames.h"
#include "peripherals/input/DeviceAction.h"
#include "peripherals/input/KeyFunction.h"
#include "peripherals/input/MouseButton.h"
#include "peripherals/input/ScrollDirection.h"
#include "peripherals/input/SystemControl.h"
#include "peripherals/input/WheelRole.h"

namespace cobaltine {

class InputAction {
  public:
    // The case without its parameters; the order is the declaration order of the cases.
    enum class Kind : std::uint8_t {
        disabled,       // the slot does nothing
        transparent,    // on a layer: falls through to the layer below
        native,         // what the device does for the slot by default
        mouse,          // MouseButton
        scroll,         // ScrollDirection
        device,         // DeviceAction
        key,            // Keystroke: modifiers held with a keyboard-page usage
        media,          // std::uint16_t: a consumer-page usage (see ConsumerUsage)
        holdTap,        // Keystroke: the usage when tapped, the modifiers while held
        layerHold,      // int: a set id
        layerToggle,    // int: a set id
        layerSwitch,    // int: a set id
        named,          // KeyFunction
        macro,          // int: the device's macro number
        profile,        // int: a profile's set id
        dpiHeld,        // int: a DPI
        dpiStageHeld,   // int: a DPI stage number
        wheelHeld,      // WheelRole
        systemControl,  // SystemControl
        vendor,         // Vendor: the device's own encoding
    };

    // The kinds whose parameter the user chooses freely (InputAction.Kind.parametrized; an enum
    // class cannot hold the list, so it lives here).
    static constexpr std::array parametrizedKinds{Kind::key,         Kind::holdTap,
                                                  Kind::layerHold,   Kind::layerToggle,
                                                  Kind::layerSwitch, Kind::dpiHeld};

    // The parameters of `key` and `holdTap`. `modifiers` has the layout of a HID keyboard
    // report's modifier byte: bits 0-3 left Control, Shift, Option (Alt), Command (GUI), bits
    // 4-7 the same keys on the right; `usage` is a keyboard-page usage (0x04 is A).
    struct Keystroke {
        std::uint8_t modifiers = 0;
        std::uint8_t usage = 0;
        friend bool operator==(const Keystroke&, const Keystroke&) = default;
    };

    // An action of the device's own encoding that no case names: the driver's label for it and
    // the encoding's raw bytes.
    struct Vendor {
        std::string label;
        Bytes data;
        friend bool operator==(const Vendor&, const Vendor&) = default;
    };

    using Parameter =
        std::variant<std::monostate, MouseButton, ScrollDirection, DeviceAction, Keystroke,
                     std::uint16_t, int, KeyFunction, WheelRole, SystemControl, Vendor>;

    [[nodiscard]] static InputAction disabled() { return {Kind::disabled, {}}; }
    [[nodiscard]] static InputAction transparent() { return {Kind::transparent, {}}; }
    [[nodiscard]] static InputAction native() { return {Kind::native, {}}; }
    [[nodiscard]] static InputAction mouse(MouseButton b) { return {Kind::mouse, b}; }
    [[nodiscard]] static InputAction scroll(ScrollDirection d) { return {Kind::scroll, d}; }
    [[nodiscard]] static InputAction device(DeviceAction a) { return {Kind::device, a}; }
    [[nodiscard]] static InputAction key(std::uint8_t modifiers, std::uint8_t usage) {
        return {Kind::key, Keystroke{modifiers, usage}};
    }
    [[nodiscard]] static InputAction media(std::uint16_t code) { return {Kind::media, code}; }
    [[nodiscard]] static InputAction holdTap(std::uint8_t modifiers, std::uint8_t usage) {
        return {Kind::holdTap, Keystroke{modifiers, usage}};
    }
    [[nodiscard]] static InputAction layerHold(int set) { return {Kind::layerHold, set}; }
    [[nodiscard]] static InputAction layerToggle(int set) { return {Kind::layerToggle, set}; }
    [[nodiscard]] static InputAction layerSwitch(int set) { return {Kind::layerSwitch, set}; }
    [[nodiscard]] static InputAction named(KeyFunction f) { return {Kind::named, f}; }
    [[nodiscard]] static InputAction macro(int number) { return {Kind::macro, number}; }
    [[nodiscard]] static InputAction profile(int set) { return {Kind::profile, set}; }
    [[nodiscard]] static InputAction dpiHeld(int dpi) { return {Kind::dpiHeld, dpi}; }
    [[nodiscard]] static InputAction dpiStageHeld(int stage) { return {Kind::dpiStageHeld, stage}; }
    [[nodiscard]] static InputAction wheelHeld(WheelRole r) { return {Kind::wheelHeld, r}; }
    [[nodiscard]] static InputAction systemControl(SystemControl c) {
        return {Kind::systemControl, c};
    }
    [[nodiscard]] static InputAction vendor(std::string label, Bytes data) {
        return {Kind::vendor, Vendor{std::move(label), std::move(data)}};
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool isParametrized() const;
    [[nodiscard]] const Parameter& parameter() const { return parameter_; }

    // The parameter when it is of type P, else none: `action.parameter<Keystroke>()` for key
    // and holdTap, `parameter<int>()` for the layer, macro, profile and DPI cases.
    template <class P>
    [[nodiscard]] std::optional<P> parameter() const {
        if (const P* p = std::get_if<P>(&parameter_)) return *p;
        return std::nullopt;
    }

    friend bool operator==(const InputAction&, const InputAction&) = default;

  private:
    InputAction(Kind kind, Parameter parameter) : kind_(kind), parameter_(std::move(parameter)) {}
    Kind kind_;
    Parameter parameter_;
};

template <>
struct EnumNames<InputAction::Kind> {
    using K = InputAction::Kind;
    static constexpr std::array cases{
        NamedCase{K::disabled, "disabled"},
        NamedCase{K::transparent, "transparent"},
        NamedCase{K::native, "native"},
        NamedCase{K::mouse, "mouse"},
        NamedCase{K::scroll, "scroll"},
        NamedCase{K::device, "device"},
        NamedCase{K::key, "key"},
        NamedCase{K::media, "media"},
        NamedCase{K::holdTap, "holdTap"},
        NamedCase{K::layerHold, "layerHold"},
        NamedCase{K::layerToggle, "layerToggle"},
        NamedCase{K::layerSwitch, "layerSwitch"},
        NamedCase{K::named, "named"},
        NamedCase{K::macro, "macro"},
        NamedCase{K::profile, "profile"},
        NamedCase{K::dpiHeld, "dpiHeld"},
        NamedCase{K::dpiStageHeld, "dpiStageHeld"},
        NamedCase{K::wheelHeld, "wheelHeld"},
        NamedCase{K::systemControl, "systemControl"},
        NamedCase{K::vendor, "vendor"},
    };
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::InputAction> {
    std::size_t operator()(const cobaltine::InputAction& action) const noexcept;
};
