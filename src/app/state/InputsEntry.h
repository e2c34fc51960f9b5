#pragma once
// InputsEntry: what the selected device's input page is, for the main window's sidebar and the
// panel's footer: keyboard keys, mouse buttons, other buttons, or (nothing to assign) its
// on-board profiles.
#include <optional>
#include <string_view>

#include "peripherals/device/DeviceState.h"
#include "peripherals/device/PeripheralKind.h"

namespace cobaltine {

enum class InputsEntry { keys, mouseButtons, otherButtons, profiles };

// The entry of a device of this kind and state; with no device (null state) `profiles`.
[[nodiscard]] InputsEntry inputsEntry(PeripheralKind kind, const DeviceState* state);

// The localization key of the entry's label.
[[nodiscard]] std::string_view labelKey(InputsEntry entry);
// The name of the entry's symbol.
[[nodiscard]] std::string_view symbolName(InputsEntry entry);

}  // namespace cobaltine
