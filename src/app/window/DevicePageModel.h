#pragma once
// What a device page of the main window derives from the shown device: whether a capability of
// the section could not be read, and the form of the inputs page: the input editor alone, the
// editor below the section's status and the notice, or the card page when the editor cannot be
// shown.
#include <cstdint>
#include <optional>

#include "app/inputs/InputsModel.h"
#include "peripherals/device/DeviceSection.h"
#include "peripherals/device/DeviceState.h"

namespace cobaltine {

// True when the section's capabilities share one with the state's unreadable set.
[[nodiscard]] bool isUnreadable(DeviceSection section, const DeviceState& state);

enum class InputsPageForm { cards, editor, editorWithHeader };

struct InputsPageInputs {
    const DeviceState* state = nullptr;  // the shown device's
    const InputsModel* model = nullptr;  // the window's input model
    // The selected link's candidate id while its device's input layout is accessible.
    std::optional<std::uint64_t> identity;
    bool hasNotes = false;      // the device has notes for the inputs section
    bool isUnreadable = false;  // a capability of the inputs section could not be read
    bool hasNotice = false;     // the store has a pending notice
    bool canRestore = false;    // the selected link's device can restore its originals
    // The shown device keeps originals: a write may bring the restore offer, whose place the
    // header holds so that the editor does not move when it appears.
    bool keepsOriginals = false;
};

// The editor needs the shown device's input layout, a model, and the selected link's identity
// equal to the model's id; it is shown alone when nothing is there to say above it, nor can come
// there in the restore offer.
[[nodiscard]] InputsPageForm inputsPageForm(const InputsPageInputs& inputs);

}  // namespace cobaltine
