#pragma once
// Travel: the travel settings of one analog key, or of all keys.
#include <optional>

#include "peripherals/device/RapidTrigger.h"

namespace cobaltine {

struct Travel {
    explicit Travel(std::optional<int> actuation = std::nullopt,
                    std::optional<RapidTrigger> rapidTrigger = std::nullopt)
        : actuation(actuation), rapidTrigger(rapidTrigger) {}

    std::optional<int> actuation;  // actuation point in tenths of a millimetre
    std::optional<RapidTrigger> rapidTrigger;

    friend bool operator==(const Travel&, const Travel&) = default;
};

}  // namespace cobaltine
