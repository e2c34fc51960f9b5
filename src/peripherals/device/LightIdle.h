#pragma once
// LightIdle: what a device's lights do when the device is idle: after how long, and with which
// effect.
#include <optional>
#include <vector>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine {

struct LightIdle {
    LightIdle(Adjustable timeout, std::optional<int> never, std::optional<LightEffect::Kind> effect,
              std::vector<LightEffect::Kind> effects)
        : timeout(std::move(timeout)), never(never), effect(effect), effects(std::move(effects)) {}

    Adjustable timeout;                       // seconds, and the times allowed
    std::optional<int> never;                 // the timeout with which the lights never go idle
    std::optional<LightEffect::Kind> effect;  // the current idle effect; none for no effect
    std::vector<LightEffect::Kind> effects;   // the idle effects offered

    // An allowed timeout, and either no effect while none is set now, or the current effect or
    // one of those offered. `never` is not consulted.
    [[nodiscard]] bool accepts(int seconds, std::optional<LightEffect::Kind> effect) const;

    friend bool operator==(const LightIdle&, const LightIdle&) = default;
};

}  // namespace cobaltine
