#pragma once
// The mapping between Razer lighting (zones, effect parameters, per-zone levels) and the shared
// lighting model the application shows and edits (LightZone, LightEffect, EffectOption,
// LightingState), with the effect options a Razer mouse and keyboard offer. Pure functions, used
// by the wired channel and by the Bluetooth LE mouse.
#include <optional>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/LightingState.h"
#include "peripherals/policies/LightGroups.h"
#include "razer_device/LightLevel.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/LightingZone.h"

namespace cobaltine::razer {

// The shared zone: id the raw value, and the place of the seven named zones.
[[nodiscard]] LightZone lightZone(LightingZone zone);
// The Razer zone of a shared zone's id (0...255); its place is not consulted.
[[nodiscard]] std::optional<LightingZone> lightingZone(const LightZone& zone);

// The shared effect; its speed is the position of the raw speed in the kind's speed list.
[[nodiscard]] LightEffect lightEffect(const LightingEffect& effect);
// The Razer effect of a shared one; none for a kind Razer lacks, more than two colours or a speed
// position outside the kind's list. A wave whose step equals that of an effect in `like` with an
// unlisted raw speed keeps that raw speed, so an untouched speed survives an edit of other fields.
[[nodiscard]] std::optional<LightingEffect> lightingEffect(const LightEffect& effect,
                                                           const std::vector<LightingEffect>& like);

// One option per kind of `options`, in its order.
[[nodiscard]] std::vector<EffectOption> effects(const LightingEffect::Options& options);
// The Razer effect of a shared one when an option accepts it: a reversed effect needs an option
// with a direction and a speed one with speeds.
[[nodiscard]] std::optional<LightingEffect> effect(const LightingEffect::Options& options,
                                                   const LightEffect& effect,
                                                   const std::vector<LightingEffect>& like);
// Whether the effect survives the trip to the shared form and back unchanged.
[[nodiscard]] bool composes(const LightingEffect::Options& options, const LightingEffect& effect);

// The groups of the zones: every zone with a known place is its own group; the others join the
// general zone, or form a whole-device group put first.
[[nodiscard]] LightGroups lightGroups(const std::vector<LightingZone>& zones);
// The Razer zones behind shared zones, group by group in the order asked; `invalidValue` when a
// zone is none of the groups of `known`.
[[nodiscard]] Result<std::vector<LightingZone>> allZones(const std::vector<LightZone>& zones,
                                                         const std::vector<LightingZone>& known);

// The shown lighting of the levels: one zone per group, with the brightness the group's units
// share (else that of its first unit), the effect they share (none when they differ or one is
// missing) and the options' effects.
[[nodiscard]] LightingState lightingState(const std::vector<LightLevel>& levels,
                                          const LightingEffect::Options& options);

}  // namespace cobaltine::razer
