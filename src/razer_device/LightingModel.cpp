/*
 * Translates lighting values between the Razer types and the shared ones in both directions. Two
 * constant tables, for places and for effect kinds, drive the lookups. A shared effect on its way
 * to the device is first matched against the options built by effects(), then converted by
 * lightingEffect(), which consults earlier effects to keep their raw speed. Levels read from the
 * device are grouped by lightGroups() and merged into one shown zone per group. No state is kept
 * between calls.
 */
#include "razer_device/LightingModel.h"

#include <algorithm>
#include <map>

namespace cobaltine::razer {

namespace {

using EffectKind = LightingEffect::Kind;
using Place = LightZone::Place;

constexpr ClosedRange byteRange{0, 255};

// A zone outside the table has no place; lightGroups relies on that to tell named zones from the
// rest.
std::optional<Place> place(LightingZone zone) {
    constexpr std::pair<LightingZone, Place> places[] = {
        {LightingZone::general, Place::general}, {LightingZone::wheel, Place::wheel},
        {LightingZone::logo, Place::logo},       {LightingZone::backlight, Place::backlight},
        {LightingZone::base, Place::base},       {LightingZone::right, Place::right},
        {LightingZone::left, Place::left},
    };
    for (const auto& [known, where] : places)
        if (known == zone) return where;
    return std::nullopt;
}

// Read in both directions by sharedKind and razerKind, so each kind must appear once on either
// side for a round trip to return the same kind.
constexpr std::pair<EffectKind, LightEffect::Kind> kinds[] = {
    {EffectKind::off, LightEffect::Kind::off},
    {EffectKind::fixed, LightEffect::Kind::fixed},
    {EffectKind::breathing, LightEffect::Kind::breathing},
    {EffectKind::spectrum, LightEffect::Kind::spectrum},
    {EffectKind::wave, LightEffect::Kind::wave},
    {EffectKind::reactive, LightEffect::Kind::reactive},
    {EffectKind::starlight, LightEffect::Kind::starlight},
};

// A kind missing from the table is shown as off, whereas razerKind reports a missing kind as none.
LightEffect::Kind sharedKind(EffectKind kind) {
    for (const auto& [razer, shared] : kinds)
        if (razer == kind) return shared;
    return LightEffect::Kind::off;
}

std::optional<EffectKind> razerKind(LightEffect::Kind kind) {
    for (const auto& [razer, shared] : kinds)
        if (shared == kind) return razer;
    return std::nullopt;
}

// The palettes tell which colour choices the kind takes: up to two colours or random with a colour
// choice, one colour without it, and an empty list for off, spectrum and wave.
EffectOption option(EffectKind kind, bool hasColorChoice) {
    using Palette = EffectPalette;
    std::vector<Palette> palettes;
    switch (kind) {
        case EffectKind::breathing:
        case EffectKind::starlight:
            if (hasColorChoice)
                palettes = {Palette::colors(1), Palette::colors(2), Palette::random};
            else
                palettes = {Palette::colors(1)};
            break;
        case EffectKind::fixed:
        case EffectKind::reactive:
            palettes = {Palette::colors(1)};
            break;
        case EffectKind::off:
        case EffectKind::spectrum:
        case EffectKind::wave:
            break;
    }
    const EffectPace pace = kind == EffectKind::reactive ? EffectPace::duration : EffectPace::speed;
    // The option's default speed position is taken from an effect of this kind built with the
    // default colour, so it follows whatever speed LightingEffect::of picks.
    const LightingEffect reference =
        LightingEffect::of(kind, EffectColors::one(LightingEffect::defaultColor));
    return EffectOption(
        sharedKind(kind), std::move(palettes),
        EffectSpeed::scale(static_cast<int>(LightingEffect::speeds(kind).size()), pace),
        reference.step(), pace, kind == EffectKind::wave, false);
}

}  // namespace

LightZone lightZone(LightingZone zone) {
    return LightZone(zone.rawValue, place(zone));
}

std::optional<LightingZone> lightingZone(const LightZone& zone) {
    // The check must come before the cast: an id of 256 would otherwise wrap to zone 0.
    if (!byteRange.contains(zone.id)) return std::nullopt;
    return LightingZone{static_cast<std::uint8_t>(zone.id)};
}

// An effect without colours becomes an empty list, and the reversed flag is passed on for a wave
// alone.
LightEffect lightEffect(const LightingEffect& effect) {
    const auto colors = effect.colors();
    return LightEffect(sharedKind(effect.kind()), colors ? colors->list() : std::vector<RGB>{},
                       effect.step(), effect.kind() == EffectKind::wave && effect.isReversed(),
                       false);
}

std::optional<LightingEffect> lightingEffect(const LightEffect& effect,
                                             const std::vector<LightingEffect>& like) {
    const auto kind = razerKind(effect.kind);
    if (!kind) return std::nullopt;
    const auto colors = EffectColors::make(effect.colors);
    if (!colors) return std::nullopt;
    const LightingEffect base = LightingEffect::of(*kind, *colors);
    // Without a requested speed the one chosen by LightingEffect::of stays. A wave is rebuilt with
    // that speed because the base does not carry the requested direction.
    if (!effect.speed) {
        if (*kind == EffectKind::wave)
            return LightingEffect::wave(*base.speed(), effect.isReversed);
        return base;
    }
    const int position = *effect.speed;
    const auto speeds = LightingEffect::speeds(*kind);
    // Positions index the kind's speed list, so a list of three accepts 0 to 2. A kind with an
    // empty list refuses every position.
    if (position < 0 || position >= static_cast<int>(speeds.size())) return std::nullopt;
    std::uint8_t raw = speeds[static_cast<std::size_t>(position)];
    // Several raw speeds can show as the same position. If an earlier effect of this kind shows
    // position 1 through a raw speed outside the list, asking for position 1 sends that raw speed
    // again instead of the listed one. The first match wins, and the rule holds for whichever kind
    // is being converted, not just waves.
    for (const LightingEffect& previous : like) {
        if (previous.kind() == *kind && previous.step() == position &&
            previous.hasUnlistedSpeed()) {
            raw = *previous.speed();
            break;
        }
    }
    if (*kind == EffectKind::wave) return LightingEffect::wave(raw, effect.isReversed);
    return base.withSpeed(raw);
}

std::vector<EffectOption> effects(const LightingEffect::Options& options) {
    std::vector<EffectOption> result;
    result.reserve(options.kinds.size());
    for (const EffectKind kind : options.kinds)
        result.push_back(option(kind, options.hasColorChoice));
    return result;
}

std::optional<LightingEffect> effect(const LightingEffect::Options& options,
                                     const LightEffect& effect,
                                     const std::vector<LightingEffect>& like) {
    const auto offered = effects(options);
    // The first option that accepts the effect decides; the two checks after it refuse a direction
    // or a speed that this option does not offer.
    const auto chosen = std::ranges::find_if(
        offered, [&](const EffectOption& option) { return option.accepts(effect); });
    if (chosen == offered.end()) return std::nullopt;
    if (effect.isReversed && !chosen->hasDirection()) return std::nullopt;
    if (effect.speed && chosen->speeds().empty()) return std::nullopt;
    return lightingEffect(effect, like);
}

bool composes(const LightingEffect::Options& options, const LightingEffect& effect) {
    // The effect is passed as its own predecessor so that an unlisted raw speed comes back
    // unchanged; without it the listed speed would be used and the comparison would fail. A
    // refused conversion is none and so compares unequal. The qualifier is needed because the
    // parameter hides the function's name.
    return razer::effect(options, lightEffect(effect), {effect}) == effect;
}

LightGroups lightGroups(const std::vector<LightingZone>& zones) {
    std::vector<int> units;
    std::map<int, std::optional<Place>> tabled;
    for (const LightingZone zone : zones) {
        units.push_back(zone.rawValue);
        // Every zone goes into the units, but just those with a place are tabled.
        if (const auto where = place(zone)) tabled.emplace(zone.rawValue, where);
    }
    return LightGroups(units, tabled);
}

Result<std::vector<LightingZone>> allZones(const std::vector<LightZone>& zones,
                                           const std::vector<LightingZone>& known) {
    const auto units = lightGroups(known).units(zones);
    if (!units) return fail(PeripheralError::invalidValue);
    std::vector<LightingZone> result;
    // Units that do not fit a byte are dropped, which keeps the cast below from wrapping.
    for (const int unit : *units)
        if (byteRange.contains(unit))
            result.push_back(LightingZone{static_cast<std::uint8_t>(unit)});
    return result;
}

LightingState lightingState(const std::vector<LightLevel>& levels,
                            const LightingEffect::Options& options) {
    std::vector<LightingZone> zones;
    std::map<int, int> brightness;
    std::map<int, LightEffect> shownEffects;
    for (const LightLevel& level : levels) {
        zones.push_back(level.zone);
        // For a zone listed twice emplace keeps the first brightness, and likewise the first
        // effect.
        brightness.emplace(level.zone.rawValue, level.brightness);
        if (level.effect) shownEffects.emplace(level.zone.rawValue, lightEffect(*level.effect));
    }
    const auto offered = effects(options);
    const LightGroups groups = lightGroups(zones);
    std::vector<LightingState::Zone> shown;
    for (const LightGroups::Group& group : groups.groups()) {
        int value = 0;
        // When the units differ, the first one in group order with a known brightness is shown: 80
        // and 120 give 80. If none is known the value stays 0.
        if (const auto shared = LightGroups::shared(brightness, group)) {
            value = *shared;
        } else {
            const auto first = std::ranges::find_if(
                group.units, [&](int unit) { return brightness.contains(unit); });
            if (first != group.units.end()) value = brightness.at(*first);
        }
        shown.emplace_back(group.zone, Adjustable(value, byteRange, 1, Adjustable::Unit::portion),
                           LightGroups::shared(shownEffects, group), offered);
    }
    return LightingState(std::move(shown));
}

}  // namespace cobaltine::razer
