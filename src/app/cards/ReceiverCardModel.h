#pragma once
// ReceiverCardModel: the receiver card's values: one drop-down per status light offering the
// device's modes, and the colour each light's dot is drawn in. Choosing a mode for one light
// writes the modes of all lights, with only that one replaced.
#include <optional>
#include <vector>

#include "app/state/StoreAction.h"
#include "peripherals/device/BatteryStatus.h"
#include "peripherals/device/IndicatorMode.h"
#include "peripherals/device/IndicatorState.h"

namespace cobaltine {

struct ReceiverCardModel {
    // The colour of a light's dot; `none` for a light that is off. The named colours are the
    // desktop's usual green, yellow, ...; `secondary` is the palette's secondary colour.
    enum class DotColor { none, green, yellow, orange, red, purple, blue, secondary };

    // What colours the dots: the selected device's battery reading and polling rate.
    struct Readings {
        std::optional<BatteryStatus> battery;
        std::optional<int> hertz;
    };

    [[nodiscard]] static DotColor color(IndicatorMode mode, const Readings& readings);

    // Light `index` (from 0) set to `mode`, the others as they are.
    [[nodiscard]] static StoreAction choose(const IndicatorState& indicators, std::size_t index,
                                            IndicatorMode mode);
};

}  // namespace cobaltine
