/*
 * Each early return leaves the held model in place, so only a non-null result of `make` replaces
 * it.
 */
#include "app/window/InputsUpkeep.h"

namespace cobaltine {

void keepInputsModel(AppState& state, std::optional<std::uint64_t> identity,
                     const DeviceStore::Device* selected, const MakeInputsModel& make) {
    if (const auto& held = state.inputs()) held->setIdentifying(false);
    if (!identity || selected == nullptr || !selected->state.inputs || !make) return;
    const auto& held = state.inputs();
    // A model with id 7 is kept for identity 7.
    if (held && held->id() == *identity) return;
    if (auto model = make(*identity, *selected->state.inputs)) state.setInputs(std::move(model));
}

}  // namespace cobaltine
