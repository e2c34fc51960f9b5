#pragma once
// InputsEntry: what the selected device's input page is, for the main window's sidebar and the
// panel's footer: keyboard keys, mouse buttons, other buttons, or (nothing to assign) its
// on-board profiles.
#include <optional>
#include <string_view>

#include "peripherals/device/DeviceState.h"
#include "peripherals/device/PeripheralKind.h"
#include "store/DeviceStore.h"

namespace cobaltine {

enum class InputsEntry { keys, mouseButtons, otherButtons, profiles };

// The entry of a published device; with no device `profiles`.
[[nodiscard]] InputsEntry inputsEntry(const DeviceStore::Device* device);
// The same, from the device's kind and state (a null state: no device).
[[nodiscard]] InputsEntry inputsEntry(PeripheralKind kind, const DeviceState* state);

// The localization key of the entry's label.
[[nodiscard]] std::string_view labelKey(InputsEntry entry);
// The name of the entry's symbol.
[[nodiscard]] std::string_view symbolName(InputsEntry entry);

}  // namespace cobaltine
