/*
 * Decides which input page a device gets, then maps that page to its label key and symbol name.
 * The device overload unpacks kind and state for the other one, which holds the rules.
 */
#include "app/state/InputsEntry.h"

namespace cobaltine {

InputsEntry inputsEntry(const DeviceStore::Device* device) {
    if (device == nullptr) return InputsEntry::profiles;
    return inputsEntry(device->kind, &device->state);
}

InputsEntry inputsEntry(PeripheralKind kind, const DeviceState* state) {
    if (state == nullptr || !state->inputs || !state->hasAssignableInputs())
        return InputsEntry::profiles;
    // An arrangement outweighs the kind: a mouse that has one gets `keys`, not `mouseButtons`.
    if (kind == PeripheralKind::keyboard || state->inputs->arrangement()) return InputsEntry::keys;
    if (kind == PeripheralKind::mouse) return InputsEntry::mouseButtons;
    return InputsEntry::otherButtons;
}

std::string_view labelKey(InputsEntry entry) {
    // No default case, so compilers can warn about an entry left out; the return below serves
    // values outside the enumeration.
    switch (entry) {
        case InputsEntry::keys:
            return "nav.keys";
        case InputsEntry::mouseButtons:
        case InputsEntry::otherButtons:
            return "nav.buttons";
        case InputsEntry::profiles:
            return "nav.profiles";
    }
    return "nav.profiles";
}

std::string_view symbolName(InputsEntry entry) {
    switch (entry) {
        case InputsEntry::keys:
            return "square.grid.3x2";
        case InputsEntry::mouseButtons:
            return "computermouse";
        case InputsEntry::otherButtons:
            return "button.programmable";
        case InputsEntry::profiles:
            return "square.stack";
    }
    return "square.stack";
}

}  // namespace cobaltine
