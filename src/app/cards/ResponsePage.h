#pragma once
// The response page: the switch card without a title, or nothing when the device has neither a
// polling rate nor switch settings.
#include <optional>

#include "app/cards/SettingCardModels.h"
#include "peripherals/device/DeviceState.h"

namespace cobaltine {

[[nodiscard]] inline std::optional<SwitchCardModel> responsePage(const DeviceState& state,
                                                                 const SettingLocks& locks) {
    if (!state.rate && !state.switches) return std::nullopt;
    return SwitchCardModel::make(state.switches, state.rate, false, locks);
}

}  // namespace cobaltine
