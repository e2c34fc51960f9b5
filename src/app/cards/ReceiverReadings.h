#pragma once
// What the receiver card's dots show of a device: its battery and its polling rate.
#include <optional>

#include "app/cards/ReceiverCardModel.h"
#include "store/DeviceStore.h"

namespace cobaltine {

[[nodiscard]] inline ReceiverCardModel::Readings receiverReadings(
    const DeviceStore::Device& device) {
    const auto& rate = device.state.rate;
    return {.battery = device.battery,
            .hertz = rate ? std::optional(rate->polling.hertz) : std::nullopt};
}

}  // namespace cobaltine
