/*
 * Builds the commands that list lighting zones and read or write a zone's brightness and effect.
 * Zone commands put the store byte 0x01 and the zone first, followed by the payload. Effect
 * payloads are left to LightingEffect, which both encodes and decodes them.
 */
#include "razer_protocol/LightingCommands.h"

#include <algorithm>
#include <optional>

namespace cobaltine::razer::commands {

namespace {

using Arguments = Report::Arguments;

constexpr std::uint8_t lightingClass = 0x0F;
constexpr std::size_t zoneRecord = 5;
constexpr std::size_t effectParameters = 2;  // behind the store byte and the zone

}  // namespace

Command<std::vector<LightingZone>> lightingZones() {
    return {lightingClass,
            0x80,
            0x0A,
            {},
            0,
            false,
            [](const Arguments& reply) -> std::optional<std::vector<LightingZone>> {
                std::vector<LightingZone> zones;
                for (std::size_t at = 0; at + zoneRecord <= reply.size(); at += zoneRecord) {
                    const auto record = ByteView(reply).subspan(at, zoneRecord);
                    // All five bytes must be zero to end the list; a record whose first byte alone
                    // is zero still adds zone 0. Bytes behind the zone are used for nothing else.
                    if (std::ranges::all_of(record, [](std::uint8_t b) { return b == 0; })) break;
                    const LightingZone zone{record[0]};
                    if (std::ranges::find(zones, zone) != zones.end()) return std::nullopt;
                    zones.push_back(zone);
                }
                if (zones.empty()) return std::nullopt;
                return zones;
            }};
}

Command<std::uint8_t> brightness(LightingZone zone) {
    return {lightingClass, 0x84, 0x03, {0x01, zone.rawValue}, 2, true, [](const Arguments& reply) {
                return std::optional(reply[2]);
            }};
}

// No echo is demanded, because the decoder checks the start of the reply itself: any non-zero
// store byte is accepted, but the zone must match. The zone is captured by value since the decoder
// outlives this call.
Command<LightingEffect> effect(LightingZone zone) {
    return {lightingClass,
            0x82,
            0x0C,
            {0x01, zone.rawValue},
            0,
            true,
            [zone](const Arguments& reply) -> std::optional<LightingEffect> {
                if (reply[0] == 0x00 || reply[1] != zone.rawValue) return std::nullopt;
                return LightingEffect::fromParameters(
                    ByteView(reply).subspan(effectParameters, LightingEffect::longestParameters));
            }};
}

WriteCommand setBrightness(std::uint8_t level, LightingZone zone) {
    return WriteCommand::write(lightingClass, 0x04, 0x03, {0x01, zone.rawValue, level}, true);
}

WriteCommand setEffect(const LightingEffect& effect, LightingZone zone) {
    const Bytes parameters = effect.parameters();
    Bytes arguments{0x01, zone.rawValue};
    arguments.insert(arguments.end(), parameters.begin(), parameters.end());
    // The size covers at least four parameter bytes, even if the effect has fewer. Off has one
    // parameter and gives 2 + 4 = 6, a fixed colour has seven and gives 9, and two breathing
    // colours have ten and give 12.
    const auto dataSize =
        static_cast<std::uint8_t>(effectParameters + std::max<std::size_t>(4, parameters.size()));
    return WriteCommand::write(lightingClass, 0x02, dataSize, arguments, true);
}

}  // namespace cobaltine::razer::commands
