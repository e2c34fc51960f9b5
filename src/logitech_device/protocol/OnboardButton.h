#pragma once
// OnboardButton: the 4-byte button bindings of an onboard profile and the device-neutral input
// actions they stand for. Byte 0 selects the form: 0x80 0x01 a mouse button mask, 0x80 0x02
// modifiers and a keyboard usage, 0x80 0x03 a consumer usage (both big-endian), 0x90 a special
// function with a filler byte of 0x00 or 0xFF; anything else is kept as a vendor action, so a
// binding this driver does not understand survives a read and write-back unchanged.
//
// Pure and stateless; the tables are built once.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/ProvenActions.h"
#include "peripherals/input/SlotName.h"

namespace cobaltine::logitech::OnboardButton {

// Mouse button to its bit in a binding's button mask.
[[nodiscard]] const std::vector<std::pair<MouseButton, std::uint8_t>>& masks();
// Special-function code to the action it performs, in table order.
[[nodiscard]] const std::vector<std::pair<std::uint8_t, InputAction>>& specials();
// Special-function codes shown under a name of their own (kept as vendor actions).
[[nodiscard]] const std::map<std::uint8_t, std::string>& named();
// The accepted filler bytes of a special-function binding.
[[nodiscard]] const std::set<std::uint8_t>& fillers();
// The actions the editor offers for a button: five mouse buttons, the consumer usages, the
// special functions.
[[nodiscard]] const std::vector<InputAction>& choices();
// The action kinds the user may assign.
[[nodiscard]] const std::set<InputAction::Kind>& editable();
// The choices and the key and media kinds, from the binding forms' third-party description.
[[nodiscard]] const ProvenActions& proven();

// The action of a binding; never fails (anything unknown is a vendor action with its hex label).
[[nodiscard]] InputAction action(ByteView binding);
// The binding of an action: the device's own encoding when one of `like` decodes to it, else
// this driver's; none when the action has no binding form.
[[nodiscard]] std::optional<Bytes> bytes(const InputAction& action, const std::vector<Bytes>& like,
                                         std::uint8_t reserved);
// The names of buttons 0...count-1, from the factory profile's bindings when there are some.
[[nodiscard]] std::map<int, SlotName> names(const std::optional<std::vector<Bytes>>& factory,
                                            int count);

}  // namespace cobaltine::logitech::OnboardButton
