#pragma once
// LightingState: a device's whole lighting: its zones with their effects and brightness, a
// device-wide brightness, idle lighting, and the brightness rows the lighting editor shows.
#include <optional>
#include <vector>

#include "peripherals/device/Adjustable.h"
#include "peripherals/device/BrightnessRow.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightIdle.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/ZoneName.h"

namespace cobaltine {

struct LightingState {
    struct Zone {
        explicit Zone(LightZone zone, std::optional<Adjustable> brightness = std::nullopt,
                      std::optional<LightEffect> effect = std::nullopt,
                      std::vector<EffectOption> effects = {})
            : zone(zone),
              brightness(std::move(brightness)),
              effect(std::move(effect)),
              effects(std::move(effects)) {}

        LightZone zone;
        std::optional<Adjustable> brightness;  // the zone's own brightness, when it has one
        std::optional<LightEffect> effect;     // the current effect; none when unknown
        std::vector<EffectOption> effects;     // offered, in the driver's order

        friend bool operator==(const Zone&, const Zone&) = default;
    };

    LightingState() = default;
    // The idle setting is assigned afterwards.
    explicit LightingState(std::vector<Zone> zones,
                           std::optional<Adjustable> brightness = std::nullopt,
                           bool isVolatile = false, std::optional<int> profile = std::nullopt,
                           bool isLinked = false)
        : zones(std::move(zones)),
          brightness(std::move(brightness)),
          isVolatile(isVolatile),
          profile(profile),
          isLinked(isLinked) {}

    std::vector<Zone> zones;               // in the driver's order
    std::optional<Adjustable> brightness;  // for the whole device; governs every zone
    std::optional<LightIdle> idle;
    // The device does not store this lighting: it lasts only while the host keeps it in force.
    bool isVolatile = false;
    std::optional<int> profile;  // the on-board profile the lighting belongs to
    bool isLinked = false;       // the zones are linked on the device

    [[nodiscard]] bool isEmpty() const { return zones.empty(); }
    // One name per zone: its place, else its position among all zones (from 1).
    [[nodiscard]] std::vector<ZoneName> names() const;
    // The brightness controls for the zones matching `selection` (every zone when none): one
    // row when the brightnesses differ at most in value, else one named row per zone.
    [[nodiscard]] std::vector<BrightnessRow> brightnessRows(
        const std::optional<LightZone>& selection) const;

    friend bool operator==(const LightingState&, const LightingState&) = default;
};

}  // namespace cobaltine
