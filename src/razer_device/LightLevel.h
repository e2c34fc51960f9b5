#pragma once
// LightLevel: what one lighting zone of a Razer device reports: its brightness and, when it was
// read and can be trusted, its effect.
#include <cstdint>
#include <optional>

#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/LightingZone.h"

namespace cobaltine::razer {

struct LightLevel {
    LightingZone zone;
    std::uint8_t brightness = 0;
    std::optional<LightingEffect> effect;  // none when not read or not trusted

    friend bool operator==(const LightLevel&, const LightLevel&) = default;
};

}  // namespace cobaltine::razer
