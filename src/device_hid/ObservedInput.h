#pragma once
// ObservedInput: the assignable action a raw input stands for, so a pressed button or key can be
// found among a device's slots. The primary button is never observed: pressing it cannot pick
// a slot.
#include <optional>

#include "device_hid/RawInput.h"
#include "peripherals/input/InputAction.h"

namespace cobaltine {

struct ObservedInput {
    InputAction action;

    // Buttons 2 to 5 are right, middle, back and forward; keyboard usages 0x04 to 0x73 are keys
    // without modifiers; consumer AC Pan (0x238) scrolls left when negative, else right; other
    // consumer usages from 1 are media. Anything else stands for no action.
    [[nodiscard]] static std::optional<ObservedInput> make(const RawInput& input);

    // A key matches when the observed action is the same usage without modifiers (the given
    // key's modifiers are ignored); any other action when it equals the observed one.
    [[nodiscard]] bool matches(const InputAction& given) const;

    friend bool operator==(const ObservedInput&, const ObservedInput&) = default;
};

}  // namespace cobaltine
