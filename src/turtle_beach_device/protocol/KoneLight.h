#pragma once
// Kone::Light: the 11-byte light block of a Kone Pro Air profile: byte 0 the effect code, byte 3
// the brightness (100 for the battery effect), byte 4 the speed plus 1, bytes 5 to 7 and 8 to 10
// the colours of the two zones, which always change together.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::turtlebeach::Kone {

struct Light {
    static constexpr std::size_t length = 11;

    // The effect codes of byte 0 and their kinds.
    static constexpr std::array<std::pair<std::uint8_t, LightEffect::Kind>, 8> kinds{{
        {0x00, LightEffect::Kind::off},
        {0x01, LightEffect::Kind::fixed},
        {0x02, LightEffect::Kind::breathing},
        {0x05, LightEffect::Kind::heartbeat},
        {0x06, LightEffect::Kind::wave},
        {0x08, LightEffect::Kind::blinking},
        {0x09, LightEffect::Kind::automatic},
        {0x0A, LightEffect::Kind::battery},
    }};

    std::array<std::uint8_t, length> bytes{};

    [[nodiscard]] static std::optional<LightEffect::Kind> kind(std::uint8_t code);
    [[nodiscard]] static std::optional<std::uint8_t> code(LightEffect::Kind kind);
    // What the mouse offers, one option per kind in this order: off, fixed, breathing,
    // heartbeat, wave, blinking, automatic, battery.
    [[nodiscard]] static const std::vector<EffectOption>& options();
    // The light bytes the mouse changes by itself, by effect code: automatic 5 to 10, battery 1
    // to 10.
    [[nodiscard]] static const std::map<std::uint8_t, ClosedRange>& selfDriven();

    // The effect of the block; none for a code without a kind.
    [[nodiscard]] std::optional<LightEffect> effect() const;
    // Writes an effect to both zones; false (and the block unchanged) when the kind has no code,
    // no option accepts it, it is reversed, its speed is no index of the option's speeds, or the
    // zones are not exactly {0, 1}.
    bool set(const LightEffect& effect, const std::set<int>& zones);

    friend bool operator==(const Light&, const Light&) = default;
};

}  // namespace cobaltine::turtlebeach::Kone
