// Brightness and lighting effects of a Corsair device: profile lighting from the active stored
// profile's lights and effect files, or the device's own hardware effect read under host control.
#include <algorithm>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/BragiEffect.h"
#include "corsair_device/files/CorsairLighting.h"

namespace cobaltine::corsair {

namespace {

// The highest brightness answer taken (it rounds down to 100 %).
constexpr std::uint64_t highestBrightness = 1009;
constexpr int defaultBrightnessStep = 10;

// A function-local static is built once on first use and then shared, so callers get a reference
// that stays valid for the whole run.
const LightEffect& offEffect() {
    static const LightEffect off(LightEffect::Kind::off);
    return off;
}

// The brightness step of a model, in percent.
int brightnessStepOf(const CorsairPeripheral::Model* model) {
    // Both an unknown product (null model) and a listed model without a step of its own fall back
    // to 10.
    return model && model->brightnessStep ? model->brightnessStep->value : defaultBrightnessStep;
}

// The percent with the step's grid when editable, else the percent alone.
Adjustable brightnessAdjustable(int percent, int step, bool isEditable) {
    // The current percent goes in first, so it is a choice even when it lies off the grid: 55 with
    // a step of 25 gives 0, 25, 50, 55, 75, 100. When not editable it stays the sole choice.
    std::vector<int> choices{percent};
    if (isEditable)
        for (int value = 0; value <= 100; value += std::max(step, 1))
            choices.push_back(value);
    // std::unique drops only neighbouring duplicates, so the sort must come first; a percent
    // already on the grid would otherwise appear twice.
    std::sort(choices.begin(), choices.end());
    choices.erase(std::unique(choices.begin(), choices.end()), choices.end());
    return Adjustable(percent, std::move(choices), Adjustable::Unit::portion);
}

}  // namespace

// A list in the model table wins; without one, the admitted set is derived from the light types
// the profile already uses.
Result<std::set<int>> CorsairPeripheral::admitted(const BragiProfile& profile) {
    auto row = model();
    if (!row) return fail(row.error());
    if (*row && (*row)->lightings) return (*row)->lightings->value;
    std::vector<std::uint16_t> types;
    for (const auto& light : profile.lights)
        types.push_back(light.type);
    return CorsairLighting::admitted(types);
}

// Collects LEDs from the kept originals instead of the device's present files: the original lights
// file gives the effect file ids, and each of those files gives its LEDs. Missing copies, lights
// file or originals yield a shorter or empty list, not an error. An LED may occur twice, which
// lighting() absorbs by going through a map.
Result<std::vector<int>> CorsairPeripheral::originalLEDs() {
    auto copied = copies();
    if (!copied) return fail(copied.error());
    std::vector<int> leds;
    if (!*copied || !(*copied)->stored.lightsFile) return leds;
    const Copies& unit = **copied;
    const Namer name = namer(unit.originals, unit.product, unit.stored.index, unit.stored);
    const auto lights = unit.originals.original(name(*unit.stored.lightsFile));
    if (!lights) return leds;
    for (const std::uint16_t id : BragiProfile::effectFiles(*lights)) {
        const auto original = unit.originals.original(name(id));
        if (!original) continue;
        if (const auto light = BragiProfile::light(*original, id))
            leds.insert(leds.end(), light->leds.begin(), light->leds.end());
    }
    return leds;
}

// Builds the state from the active stored profile when that has a lights file and at least one
// LED, else from the device's hosted effect. The setters call this first and check their arguments
// against its result, so zones and options offered here decide what can be written.
Result<CorsairPeripheral::Lighting> CorsairPeripheral::lighting() {
    auto answer = link_->number(Bragi::Property::brightness, Bragi::Target::peripheral, 2);
    if (!answer) return fail(answer.error());
    // A missing answer is not an error: it leaves the brightness empty, and setBrightness then
    // refuses every value.
    if (*answer && **answer > highestBrightness) return fail(PeripheralError::invalidResponse);
    auto editable = isDeviceMode();
    if (!editable) return fail(editable.error());
    auto row = model();
    if (!row) return fail(row.error());
    const Model* known = *row;
    std::optional<Adjustable> brightness;
    // The device answers in tenths of a percent and the division truncates, so 555 becomes 55.
    if (*answer)
        brightness = brightnessAdjustable(static_cast<int>(**answer / 10),
                                          brightnessStepOf(known), *editable);

    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    // Keyed by LED number. An entry with an empty effect still counts as an LED, but has no effect
    // to show.
    std::map<int, std::optional<LightEffect>> effects;
    std::map<int, std::optional<LightZone::Place>> places;
    // The position in the model's list serves as the LED number. These LEDs start as off, so a
    // zone exists even where the profile stores no light for it; the loop over the stored lights
    // must come later to overwrite them.
    if (known && known->places) {
        const auto& listed = known->places->value;
        for (std::size_t index = 0; index < listed.size(); ++index) {
            effects[static_cast<int>(index)] = offEffect();
            places[static_cast<int>(index)] = listed[index];
        }
    }
    if (*stored)
        for (const auto& light : (*stored)->lights)
            for (const int led : light.leds)
                effects[led] = light.effect;
    // An LED known from the originals but now without an entry or effect is shown as off, so it
    // stays selectable. Effects already read are left alone.
    auto original = originalLEDs();
    if (!original) return fail(original.error());
    for (const int led : *original)
        if (const auto entry = effects.find(led); entry == effects.end() || !entry->second)
            effects[led] = offEffect();

    if (*stored && (*stored)->lightsFile && !effects.empty()) {
        const BragiProfile& profile = **stored;
        PeripheralKind kind = known ? known->kind : PeripheralKind::unknown;
        // Detecting the kind costs further device queries, so it is done just for products missing
        // from the model table.
        if (!known) {
            auto detected = detectedKind();
            if (!detected) return fail(detected.error());
            kind = *detected;
        }
        std::vector<EffectOption> options;
        // Options are offered only in device mode and when there is a store and a unit to keep
        // originals under. Otherwise the list stays empty and setEffect refuses every effect.
        if (*editable && store_ && copyUnit_) {
            auto allowed = admitted(profile);
            if (!allowed) return fail(allowed.error());
            options = BragiProfile::options(*allowed, kind == PeripheralKind::keyboard);
            options.emplace_back(LightEffect::Kind::off, std::vector<EffectOption::Palette>{},
                                 std::vector<EffectSpeed>{}, std::nullopt, EffectPace::speed,
                                 false, false);
        }
        std::vector<int> units;
        // Groups are formed from all LEDs, while this map leaves out those without a known effect.
        std::map<int, LightEffect> shown;
        for (const auto& [led, effect] : effects) {
            units.push_back(led);
            if (effect) shown.emplace(led, *effect);
        }
        LightGroups groups(units, places);
        std::vector<LightingState::Zone> zones;
        // Each zone gets the same option list; setEffect relies on that when it looks at the first
        // zone alone.
        for (const auto& group : groups.groups())
            zones.emplace_back(group.zone, std::nullopt, LightGroups::shared(shown, group),
                               options);
        // The profile number is one-based here, so index 0 is shown as 1; setEffect subtracts the
        // 1 again. The groups travel along because setEffect needs them to turn zones back into
        // LEDs.
        return Lighting{LightingState(std::move(zones), std::move(brightness), false,
                                      profile.index + 1, false),
                        std::move(groups)};
    }

    auto hosted = kept();
    if (!hosted) return fail(hosted.error());
    std::vector<EffectOption> options;
    std::optional<LightEffect> effect;
    if (*hosted) {
        options = BragiEffect::options();
        effect = BragiEffect::effect((*hosted)->effect);
    }
    std::vector<LightingState::Zone> zones;
    // The single general zone appears only if the device answered the brightness query. Without a
    // hosted record its effect and options stay empty.
    if (brightness)
        zones.emplace_back(LightZone(0, LightZone::Place::general), std::nullopt, effect,
                           options);
    return Lighting{LightingState(std::move(zones), std::move(brightness)), std::nullopt};
}

Result<LightingState> CorsairPeripheral::lightingState() {
    auto read = lighting();
    if (!read) return fail(read.error());
    return std::move(read->state);
}

// Passes when either the caller's number or the profile state is absent. With both present they
// must match: a caller holding 2 while 3 is active gets `stale`.
Status CorsairPeripheral::refuseStaleLighting(std::optional<int> profile) {
    auto state = profileState();
    if (!state) return fail(state.error());
    if (*state && profile && *profile != (*state)->active) return fail(PeripheralError::stale);
    return ok();
}

Status CorsairPeripheral::setBrightness(int percent, const std::vector<LightZone>& zones,
                                        std::optional<int> profile) {
    // Lives until the method returns, so it spans the read, the checks and the write.
    const Hold hold(*this);
    auto read = lighting();
    if (!read) return fail(read.error());
    if (auto fresh = refuseStaleLighting(profile); !fresh) return fail(fresh.error());
    const LightingState& state = read->state;
    // The zones given must be every zone of the state, as a set.
    const auto shows = [&](const LightZone& zone) {
        return std::any_of(state.zones.begin(), state.zones.end(),
                           [&](const LightingState::Zone& shown) { return shown.zone == zone; });
    };
    const auto names = [&](const LightZone& zone) {
        return std::find(zones.begin(), zones.end(), zone) != zones.end();
    };
    // Both directions are needed. With zones A and B shown, {A} fails the second test, {A, B, C}
    // fails the first, and {B, A, A} passes, since order and repeats do not matter.
    const bool sameZones =
        std::all_of(zones.begin(), zones.end(), shows) &&
        std::all_of(state.zones.begin(), state.zones.end(),
                    [&](const LightingState::Zone& shown) { return names(shown.zone); });
    if (!sameZones || !state.brightness) return fail(PeripheralError::invalidValue);
    if (!state.brightness->accepts(percent)) return fail(PeripheralError::invalidValue);
    // An unchanged value needs no write, and this also lets a current percent off the step's grid
    // through before the step is applied below.
    if (percent == state.brightness->value) return ok();
    auto row = model();
    if (!row) return fail(row.error());
    const int step = brightnessStepOf(*row);
    const auto value = Bragi::Brightness::make(percent, step);
    if (!value) return fail(PeripheralError::invalidValue);
    return apply({Bragi::Change::brightness(*value)});
}

// Validates zones and effect kind against a fresh read, then takes one of two paths: without a
// profile the effect is written as a hosted record by refile(), with one it goes to the chosen
// LEDs through relight().
Status CorsairPeripheral::setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                    std::optional<int> profile) {
    const Hold hold(*this);
    auto read = lighting();
    if (!read) return fail(read.error());
    if (auto fresh = refuseStaleLighting(profile); !fresh) return fail(fresh.error());
    const LightingState& state = read->state;
    if (zones.empty() || state.zones.empty()) return fail(PeripheralError::invalidValue);
    for (const auto& zone : zones)
        if (std::none_of(state.zones.begin(), state.zones.end(),
                         [&](const LightingState::Zone& shown) { return shown.zone == zone; }))
            return fail(PeripheralError::invalidValue);
    const auto& offered = state.zones.front().effects;
    if (std::none_of(offered.begin(), offered.end(), [&](const EffectOption& option) {
            return option.kind() == effect.kind;
        }))
        return fail(PeripheralError::invalidValue);
    if (!state.profile) {
        const auto record = BragiEffect::bytes(effect);
        if (!record) return fail(PeripheralError::invalidValue);
        // The record read back is decoded and compared as an effect, not byte by byte.
        return refile(*record, [&effect](ByteView back) {
            const auto shown = BragiEffect::effect(back);
            return shown && *shown == effect;
        });
    }
    // The zones and their LEDs are those of the profile the lighting was read from.
    if (profile && *profile != *state.profile) return fail(PeripheralError::stale);
    // No groups, or zones that do not resolve to LEDs, end as an invalid value before anything is
    // written.
    const auto leds = read->groups ? read->groups->units(zones) : std::nullopt;
    if (!leds) return fail(PeripheralError::invalidValue);
    return relight(effect, *leds, *state.profile - 1);
}

// Replaces the first own file under host control, reads it back and lets `isKept` judge the
// result; a rejected copy fails as `unverified`. The cached record is dropped before the write, so
// even a failed attempt leaves no outdated one behind.
Status CorsairPeripheral::refile(ByteView record, const std::function<bool(ByteView)>& isKept) {
    hosted_.reset();
    auto written = link_->hosted<bool>([&](BragiLink::Hosted& access) -> Result<bool> {
        if (auto replaced = access.replace(BragiLink::firstOwnFile, record); !replaced)
            return fail(replaced.error());
        auto back = access.contents(BragiLink::firstOwnFile);
        if (!back) return fail(back.error());
        if (!isKept(*back)) return fail(PeripheralError::unverified);
        return true;
    });
    if (!written) return fail(written.error());
    // The callback returns either an error or true, so this case comes from hosted() itself and
    // not from the write or its verification.
    if (!*written) return fail(PeripheralError::hostControlled);
    return ok();
}

}  // namespace cobaltine::corsair
