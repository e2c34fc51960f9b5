// The channel's lighting: reading the zones with their brightness and effect, the shown state,
// and brightness and effect writes zone by zone. A device that does not list its zones is asked
// for every known zone; its effects are trusted only when every zone that answered gave one.
#include <algorithm>

#include "razer_device/Channel.h"
#include "razer_device/LightingModel.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/LightingCommands.h"

namespace cobaltine::razer {

LightingEffect::Options Channel::effectOptions() const {
    return isKeyboard_ ? LightingEffect::Options::keyboard() : LightingEffect::Options::mouse();
}

// While lightingZones_ is set, only its zones are asked, so a zone that once gave no brightness is
// not tried again. Each complete run also renews rereadsEffects_, which decides in setEffect and
// sendEffect whether a zone's effect is read.
Result<std::vector<LightLevel>> Channel::lightLevels() {
    std::vector<LightingZone> zones;
    if (lightingZones_) {
        zones = *lightingZones_;
    } else {
        const auto listed = probe(commands::lightingZones());
        if (!listed) return fail(listed.error());
        declaresZones_ = listed->has_value();
        if (*listed)
            zones = std::move(**listed);
        else
            zones.assign(LightingZone::allCases.begin(), LightingZone::allCases.end());
    }

    std::vector<LightLevel> levels;
    for (const LightingZone zone : zones) {
        const auto brightness = probe(commands::brightness(zone));
        if (!brightness) return fail(brightness.error());
        if (!*brightness) continue;
        auto effect = probe(commands::effect(zone));
        if (!effect) return fail(effect.error());
        levels.push_back(LightLevel{zone, **brightness, std::move(*effect)});
    }

    std::vector<LightingZone> kept;
    std::set<LightingZone> rereads;
    for (const LightLevel& level : levels) {
        kept.push_back(level.zone);
        if (level.effect) rereads.insert(level.zone);
    }
    // Without a declared list it is all or nothing: if three zones answer and two give an effect,
    // 2 < 3 clears the set, and the loop below drops both effects. With a declared list those two
    // stay.
    if (!declaresZones_ && rereads.size() < levels.size()) rereads.clear();
    // Reached only after every probe succeeded; a failure above returns with both members as they
    // were before the call.
    lightingZones_ = std::move(kept);
    rereadsEffects_ = std::move(rereads);
    for (LightLevel& level : levels)
        if (!rereadsEffects_.contains(level.zone)) level.effect.reset();
    return levels;
}

Result<std::vector<LightLevel>> Channel::shownLevels() {
    auto levels = lightLevels();
    if (!levels || !isKeyboard_) return levels;
    const auto isBacklight = [](const LightLevel& level) {
        return level.zone == LightingZone::backlight;
    };
    // Without the any_of check a keyboard that has no backlight zone would end up with no levels.
    // Only the returned list shrinks; lightingZones_ still holds the other zones.
    if (std::ranges::any_of(*levels, isBacklight)) std::erase_if(*levels, std::not_fn(isBacklight));
    return levels;
}

Result<LightingState> Channel::lightingState() {
    const auto levels = shownLevels();
    if (!levels) return fail(levels.error());
    LightingState state = razer::lightingState(*levels, effectOptions());
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    // Without an active profile in the answer, state.profile stays as razer::lightingState left
    // it.
    if (*active) state.profile = **active;
    return state;
}

Status Channel::requireProfile(std::optional<int> profile) {
    if (!profile) return ok();
    return activeProfileStep(profile);
}

Status Channel::setBrightness(int value, const std::vector<LightZone>& zones,
                              std::optional<int> profile) {
    // The range is checked before the cast to a byte below, where 256 would become 0.
    if (value < 0 || value > 255) return fail(PeripheralError::invalidValue);
    const auto targets = allZones(zones, lightingZones_.value_or(std::vector<LightingZone>{}));
    if (!targets) return fail(targets.error());
    // The profile step follows the checks of value and zones, so a request refused by them returns
    // before it.
    if (auto checked = requireProfile(profile); !checked) return checked;
    return setBrightness(static_cast<std::uint8_t>(value), *targets);
}

Status Channel::setBrightness(std::uint8_t value, const std::vector<LightingZone>& zones) {
    if (auto discovered = requireDiscovered(zones); !discovered) return discovered;
    // Only a failed probe matters here; the profile number is not used.
    if (const auto active = probeActiveProfile(); !active) return fail(active.error());
    // The first failure ends the loop, and zones written before it keep the new value.
    for (const LightingZone zone : zones)
        if (auto written =
                write({commands::setBrightness(value, zone)}, commands::brightness(zone), value);
            !written)
            return written;
    return ok();
}

Status Channel::setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                          std::optional<int> profile) {
    const auto targets = allZones(zones, lightingZones_.value_or(std::vector<LightingZone>{}));
    if (!targets) return fail(targets.error());
    // Each zone's current effect lets an unlisted wave speed that the edit left alone survive.
    const LightingEffect::Options options = effectOptions();
    // Every zone's effect is worked out before the first is sent, so one that cannot be converted,
    // even for the last zone, stops the call before any zone is written.
    std::vector<std::pair<LightingZone, LightingEffect>> effects;
    for (const LightingZone zone : *targets) {
        std::vector<LightingEffect> current;
        // A zone outside rereadsEffects_ passes an empty list, so its conversion has no current
        // effect to draw on.
        if (rereadsEffects_.contains(zone)) {
            auto read = probe(commands::effect(zone));
            if (!read) return fail(read.error());
            if (*read) current.push_back(std::move(**read));
        }
        auto razerEffect = razer::effect(options, effect, current);
        if (!razerEffect) return fail(PeripheralError::invalidValue);
        effects.emplace_back(zone, std::move(*razerEffect));
    }
    if (auto checked = requireProfile(profile); !checked) return checked;
    // From here a failure can leave the work half done: zones sent earlier in the loop keep their
    // new effect.
    for (const auto& [zone, razerEffect] : effects) {
        if (auto discovered = requireDiscovered({zone}); !discovered) return discovered;
        if (const auto active = probeActiveProfile(); !active) return fail(active.error());
        if (auto sent = sendEffect(zone, razerEffect); !sent) return sent;
    }
    return ok();
}

// Sends one ready LightingEffect to all the zones, where the overload above converts the requested
// effect for each zone.
Status Channel::setEffect(const LightingEffect& effect, const std::vector<LightingZone>& zones) {
    if (auto discovered = requireDiscovered(zones); !discovered) return discovered;
    if (const auto active = probeActiveProfile(); !active) return fail(active.error());
    for (const LightingZone zone : zones)
        if (auto sent = sendEffect(zone, effect); !sent) return sent;
    return ok();
}

// For a zone outside rereadsEffects_, ok() means only that the send succeeded; for the others the
// effect is also read back and compared.
Status Channel::sendEffect(LightingZone zone, const LightingEffect& effect) {
    if (auto sent = send(commands::setEffect(effect, zone)); !sent) return fail(sent.error());
    if (!rereadsEffects_.contains(zone)) return ok();
    // The device needs its interval to take the effect, as before every verified write's read.
    pause_(interval);
    const auto read = probe(commands::effect(zone));
    if (!read) return fail(read.error());
    // A missing answer counts as unverified just like a different effect. The command has already
    // been sent, so the zone may have changed all the same.
    if (!*read || **read != effect) return fail(PeripheralError::unverified);
    return ok();
}

}  // namespace cobaltine::razer
