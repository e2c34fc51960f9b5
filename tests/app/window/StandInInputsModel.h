#pragma once
// An input model standing in for the selected device's: a real model over a store that answers
// nothing but a selected device, whose identify mode always starts, for the window's tests, which
// only read its id and identify mode.
#include <memory>

#include "app/inputs/InputsModel.h"
#include "tests/app/inputs/KeyTextLocalizer.h"
#include "tests/app/inputs/ScriptedInputsStore.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {

struct StandInListener final : IdentifyListener {
    void stop() override {}
};

inline std::shared_ptr<InputsModel> standInInputsModel(std::uint64_t id) {
    static ManualExecutor executor;
    auto store = std::make_shared<ScriptedInputsStore>(executor);
    store->device = DeviceStore::Device{};
    return InputsModel::make(
        id, InputLayout({}),
        {.store = std::move(store),
         .localizer = keyTextLocalizer(),
         .startListener = [](int, int, std::int64_t, std::function<void(const RawInput&)>) {
             return std::make_unique<StandInListener>();
         }});
}

}  // namespace cobaltine
