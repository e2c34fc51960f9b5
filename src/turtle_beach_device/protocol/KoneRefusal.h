#pragma once
// Kone::Refusal: why a Kone Pro Air refused a request: asleep (code 0x0D) or another code.
#include <cstdint>

namespace cobaltine::turtlebeach::Kone {

struct Refusal {
    static constexpr std::uint8_t asleepCode = 0x0D;

    std::uint8_t code = 0;

    [[nodiscard]] static constexpr Refusal refused(std::uint8_t code) { return Refusal{code}; }
    [[nodiscard]] static constexpr Refusal asleep() { return Refusal{asleepCode}; }
    [[nodiscard]] constexpr bool isAsleep() const { return code == asleepCode; }

    friend constexpr bool operator==(const Refusal&, const Refusal&) = default;
};

}  // namespace cobaltine::turtlebeach::Kone
