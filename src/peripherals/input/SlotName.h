#pragma once
// SlotName: the display name of one slot: its label, and a number that tells several slots of
// one label apart (side button 1, 2, ...), none when the label alone names the slot.
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

#include "peripherals/input/SlotLabel.h"

namespace cobaltine {

struct SlotName {
    SlotLabel label;
    std::optional<int> ordinal{};

    friend bool operator==(const SlotName&, const SlotName&) = default;
};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::SlotName> {
    std::size_t operator()(const cobaltine::SlotName& name) const noexcept {
        const std::size_t label = std::to_underlying(name.label);
        return name.ordinal ? (label * 31 + std::hash<int>{}(*name.ordinal)) * 2 + 1 : label * 2;
    }
};
