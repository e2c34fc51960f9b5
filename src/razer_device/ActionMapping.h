#pragma once
// The translation between what a Razer button block holds (ButtonAction) and the device-neutral
// input actions the editor shows and offers (InputAction): how a stored action is shown, which
// action is stored for a chosen input action, the actions a Razer mouse and keyboard offer and
// which of them are proven, and the legends of a keyboard's media keys. Pure functions; the
// constant lists are built once and may be read from any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/input/DeviceAction.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/ProvenActions.h"
#include "razer_protocol/ButtonAction.h"
#include "razer_protocol/MouseFunction.h"

namespace cobaltine::razer {

// The button actions that trigger a function of the device, paired with it, in order.
[[nodiscard]] const std::vector<std::pair<ButtonAction, DeviceAction>>& functions();

// The input action of a mouse function: a click, or a vertical scroll step.
[[nodiscard]] InputAction input(MouseFunction function);

// How the action stored on the button or key `id` is shown. The firmware's own function of that
// very button is `native`; blocks no case names become `vendor` actions labelled with their
// bytes in hexadecimal.
[[nodiscard]] InputAction input(const ButtonAction& action, std::uint8_t id);

// The action to store on the button or key `id` for a chosen input action; none when no block can
// hold it. The first of `keeping` (the button's current, original and factory actions) that is
// shown as the input action is written back unchanged. Whether the result may be written to that
// button is the caller's check.
[[nodiscard]] std::optional<ButtonAction> buttonAction(const InputAction& input, std::uint8_t id,
                                                       bool onKeyboard,
                                                       const std::vector<ButtonAction>& keeping);

// The actions a Razer mouse offers, in the editor's order.
[[nodiscard]] const std::vector<InputAction>& mouseChoices();
// The actions a Razer keyboard offers, in the editor's order.
[[nodiscard]] const std::vector<InputAction>& keyboardChoices();

// The actions and action kinds proven on a Razer keyboard or mouse, with where each part was
// learnt. A fresh value on every call.
[[nodiscard]] ProvenActions proven(bool onKeyboard);

// The legend drawn on a keyboard key whose factory action is one of these consumer usages.
[[nodiscard]] const std::map<std::uint16_t, std::string>& mediaLegends();

}  // namespace cobaltine::razer
