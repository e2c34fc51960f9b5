#pragma once
// LightEffect: one effect as set on a lighting zone, and its JSON form, in which the application
// remembers chosen effects.
#include <array>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "peripherals/EnumNames.h"
#include "peripherals/JsonDecoded.h"
#include "peripherals/device/EffectPalette.h"
#include "peripherals/device/RGB.h"

namespace cobaltine {

struct LightEffect {
    // `automatic`: the device runs its own lighting.
    enum class Kind {
        off,
        fixed,
        breathing,
        spectrum,
        wave,
        reactive,
        starlight,
        automatic,
        heartbeat,
        blinking,
        battery,
        spiralRainbow,
        colorWave,
        rain,
        watercolor,
        ripple,
        colorShift,
    };

    LightEffect() = default;
    explicit LightEffect(Kind kind, std::vector<RGB> colors = {},
                         std::optional<int> speed = std::nullopt, bool isReversed = false,
                         bool isVertical = false)
        : kind(kind),
          colors(std::move(colors)),
          speed(speed),
          isReversed(isReversed),
          isVertical(isVertical) {}

    Kind kind = Kind::off;
    std::vector<RGB> colors;  // may be empty
    // The meaning of the number belongs to the driver and to the option's speed list.
    std::optional<int> speed;
    bool isReversed = false;  // direction reversed
    bool isVertical = false;  // runs along the other axis

    // random without colours, else colors(n).
    [[nodiscard]] EffectPalette palette() const;

    // {"kind", "colors", "speed" (only when present), "isReversed", "isVertical"} in this order.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // "speed" may be missing (or null); every other member is required and strictly typed, and
    // an unknown kind or a colour channel outside 0...255 fails the whole effect.
    [[nodiscard]] static JsonDecoded<LightEffect> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const LightEffect&, const LightEffect&) = default;
};

template <>
struct EnumNames<LightEffect::Kind> {
    using K = LightEffect::Kind;
    static constexpr std::array cases{
        NamedCase{K::off, "off"},
        NamedCase{K::fixed, "fixed"},
        NamedCase{K::breathing, "breathing"},
        NamedCase{K::spectrum, "spectrum"},
        NamedCase{K::wave, "wave"},
        NamedCase{K::reactive, "reactive"},
        NamedCase{K::starlight, "starlight"},
        NamedCase{K::automatic, "automatic"},
        NamedCase{K::heartbeat, "heartbeat"},
        NamedCase{K::blinking, "blinking"},
        NamedCase{K::battery, "battery"},
        NamedCase{K::spiralRainbow, "spiralRainbow"},
        NamedCase{K::colorWave, "colorWave"},
        NamedCase{K::rain, "rain"},
        NamedCase{K::watercolor, "watercolor"},
        NamedCase{K::ripple, "ripple"},
        NamedCase{K::colorShift, "colorShift"},
    };
};

}  // namespace cobaltine
