#pragma once
// Kone2::Light: the lighting of a Kone II settings block: the effect code of byte 30, the speed
// of byte 31 (speed index + 1) and three colours at bytes 38, 43 and 48.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::turtlebeach::Kone2::Light {

// The effect kinds with their codes, in order.
inline constexpr std::array<std::pair<LightEffect::Kind, std::uint8_t>, 7> kinds{{
    {LightEffect::Kind::off, 0x00},
    {LightEffect::Kind::fixed, 0x01},
    {LightEffect::Kind::blinking, 0x02},
    {LightEffect::Kind::breathing, 0x03},
    {LightEffect::Kind::heartbeat, 0x04},
    {LightEffect::Kind::automatic, 0x09},
    {LightEffect::Kind::wave, 0x0A},
}};
// The effects offered, in the order of `kinds`.
[[nodiscard]] const std::vector<EffectOption>& options();
// The effect of a settings block; none for an unknown code or a block too short.
[[nodiscard]] std::optional<LightEffect> effect(ByteView settings);
// Writes the effect into a settings block and reseals it; false, changing nothing, when no
// option takes the effect (kind, colour count, axis), it is reversed or its speed is no index.
[[nodiscard]] bool set(const LightEffect& effect, Bytes& settings);

}  // namespace cobaltine::turtlebeach::Kone2::Light
