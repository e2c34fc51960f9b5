#pragma once
// Kone::Sensor: the 20-byte sensor block of a Kone Pro Air profile: profile number, polling rate,
// five DPI values, lift-off and the idle time and light.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/LiftOffState.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::turtlebeach::Kone {

struct Sensor {
    static constexpr std::size_t length = 20;
    // The active DPI stage's index (0 to 4), which the mouse's DPI button moves.
    static constexpr std::size_t stageByte = 3;
    static constexpr int stages = 5;

    // The polling rates in Hz by the index in byte 1 (note the order).
    static constexpr std::array<int, 4> rates{1000, 500, 250, 125};
    // The lift-off codes of byte 14 and their heights.
    static constexpr std::array<std::pair<std::uint8_t, LiftOffState::Height>, 2> liftOff{{
        {0x07, LiftOffState::Height::veryLow},
        {0x06, LiftOffState::Height::low},
    }};
    // The light effects the mouse can show while idle.
    static constexpr std::array<LightEffect::Kind, 6> idleEffects{
        LightEffect::Kind::off,       LightEffect::Kind::fixed,    LightEffect::Kind::breathing,
        LightEffect::Kind::heartbeat, LightEffect::Kind::blinking, LightEffect::Kind::automatic};

    struct Idle {
        int seconds = 0;
        std::optional<LightEffect::Kind> effect;
        friend bool operator==(const Idle&, const Idle&) = default;
    };

    std::array<std::uint8_t, length> bytes{};

    // From the data of an answer to the info request: data bytes 6 to 24, then byte 37; none
    // when the data is shorter than 38 bytes.
    [[nodiscard]] static std::optional<Sensor> info(ByteView answer);

    // The rate of byte 1; none for a code above 3.
    [[nodiscard]] std::optional<int> hertz() const;
    // Stores the index of a listed rate; any other value leaves byte 1.
    void setHertz(std::optional<int> hertz);
    // The five DPI values (16-bit little-endian at 4, 6, 8, 10 and 12, times 50).
    [[nodiscard]] std::vector<int> values() const;
    // Whether the active stage is one of the five whose DPI is on.
    [[nodiscard]] bool isStaged() const;
    // Byte 17 in seconds and the idle effect of byte 18 when it is one of `idleEffects`.
    [[nodiscard]] Idle idle() const;
    // 0 seconds turns idling off (00 FF); else whole minutes (at most 255) and the effect's code,
    // or the present code (0xFF read as 0x00) when no effect with a code is given.
    void setIdle(int seconds, std::optional<LightEffect::Kind> effect);

    friend bool operator==(const Sensor&, const Sensor&) = default;
};

}  // namespace cobaltine::turtlebeach::Kone
