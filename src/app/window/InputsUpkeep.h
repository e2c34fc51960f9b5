#pragma once
// How the main window keeps the input editor's model matched to the selected device. It follows
// one value, the inputs identity: the selected link's candidate id while that link's device has an
// accessible input layout. On every change of it, identification stops first; then a device with
// an accessible layout gets a fresh model unless the held one is already its own. The model is
// never cleared: one made for an earlier device stays until another replaces it, and the inputs
// page uses it only while its id matches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/state/AppState.h"
#include "store/DeviceStore.h"

namespace cobaltine {

// Makes the model of the device candidate `id` with its input layout; null when none can be
// made (no input editor).
using MakeInputsModel =
    std::function<std::shared_ptr<InputsModel>(std::uint64_t id, const InputLayout& layout)>;

// Runs the upkeep for the identity `identity`; `selected` is the store's selected device.
void keepInputsModel(AppState& state, std::optional<std::uint64_t> identity,
                     const DeviceStore::Device* selected, const MakeInputsModel& make);

}  // namespace cobaltine
