#pragma once
// The kind of device a set of HID interfaces declares by its usages, for a device that cannot be
// opened and is shown unopened.
#include <optional>
#include <span>

#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

// Keyboard-page input bits of a boot-protocol keyboard report: 8 modifiers, 8 reserved, 6 keys.
inline constexpr int bootKeyBits = 64;

// Looks at the primary usages first and at all usages only when those decide nothing. A mouse
// that also declares a keyboard stays a mouse unless its keyboard is wider than a boot keyboard.
[[nodiscard]] std::optional<PeripheralKind> declared(std::span<const HIDUsage> primary,
                                                     std::span<const HIDUsage> all, int keyBits);

// declared() over the primary usages of the interfaces, all their usages and the widest
// keyboard report among them.
[[nodiscard]] std::optional<PeripheralKind> declared(std::span<const HIDInterface> interfaces);

}  // namespace cobaltine
