#pragma once
// LiftOffState: a mouse's lift-off distance as a position among the heights the device offers.
#include <array>
#include <optional>
#include <vector>

#include "peripherals/EnumNames.h"

namespace cobaltine {

struct LiftOffState {
    enum class Height { veryLow, low, medium, high };

    // Position in `heights` of the distance in use, from 0; none when the device did not say.
    std::optional<int> level;
    // The distances the device offers, in its order (which is the order of positions).
    std::vector<Height> heights;

    friend bool operator==(const LiftOffState&, const LiftOffState&) = default;
};

template <>
struct EnumNames<LiftOffState::Height> {
    static constexpr std::array cases{
        NamedCase{LiftOffState::Height::veryLow, "veryLow"},
        NamedCase{LiftOffState::Height::low, "low"},
        NamedCase{LiftOffState::Height::medium, "medium"},
        NamedCase{LiftOffState::Height::high, "high"},
    };
};

}  // namespace cobaltine
