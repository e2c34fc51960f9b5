#pragma once
// The lighting part of the Razer command catalogue: the zone list, and each zone's brightness
// and effect. Brightness and effect commands are stored: the store byte picks the profile.
#include <cstdint>
#include <vector>

#include "razer_protocol/Command.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/LightingZone.h"

namespace cobaltine::razer::commands {

// Up to 16 records of 5 bytes; the first all-zero record ends the list. A repeated zone or an
// empty list rejects the reply.
[[nodiscard]] Command<std::vector<LightingZone>> lightingZones();
// A reply must repeat the store byte and the zone.
[[nodiscard]] Command<std::uint8_t> brightness(LightingZone zone);
[[nodiscard]] Command<LightingEffect> effect(LightingZone zone);
[[nodiscard]] WriteCommand setBrightness(std::uint8_t level, LightingZone zone);
[[nodiscard]] WriteCommand setEffect(const LightingEffect& effect, LightingZone zone);

}  // namespace cobaltine::razer::commands
