// The comparisons of two states read from one device at two moments (declared in DeviceState.h).
#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "peripherals/device/DeviceState.h"

namespace cobaltine {
namespace {

// An entry of a settings map, absent when the container or the entry is missing.
template <class Container, class Key, class Get>
auto entryOf(const std::optional<Container>& container, const Key& key, Get get)
    -> std::optional<decltype(get(container->settings.begin()->second))> {
    // A missing container and a missing entry give the same none, so a state without the whole
    // capability compares equal to one that lacks just this setting.
    if (!container) return std::nullopt;
    const auto it = container->settings.find(key);
    if (it == container->settings.end()) return std::nullopt;
    return get(it->second);
}

// Takes a pointer because the map sits inside a container that may be absent, in which case
// callers pass null. A stored false comes back as a present value, so off in one state and missing
// in the other count as different.
template <class Setting>
std::optional<bool> flagOf(const std::map<Setting, bool>* flags, Setting setting) {
    if (!flags) return std::nullopt;
    const auto it = flags->find(setting);
    if (it == flags->end()) return std::nullopt;
    return it->second;
}

// A value read the same way from both states: absent on both sides is the same, absent on one
// side only is different.
template <class Read>
bool sameIn(const DeviceState& a, const DeviceState& b, Read read) {
    return read(a) == read(b);
}

// Serves as the getter for entryOf, so that isSame judges a setting by its value alone and not by
// anything else the Adjustable carries.
int adjustableValue(const Adjustable& adjustable) {
    return adjustable.value;
}

// Each case reads only the part its setting covers, so a change is reported under the right key. A
// new stage colour with unchanged DPIs differs under stageColors but stays the same under
// stageValues.
bool samePointer(PointerSetting setting, const DeviceState& a, const DeviceState& b) {
    // The returned pointer leads into the state itself and is null when the pointer settings or
    // their stages are missing. It is used only within one reading, while the state is alive.
    const auto stages = [](const DeviceState& s) -> const DPIStages* {
        return s.pointer && s.pointer->stages ? &*s.pointer->stages : nullptr;
    };
    switch (setting) {
        case PointerSetting::dpi:
            return sameIn(a, b, [](const DeviceState& s) {
                return std::pair(s.pointer ? s.pointer->dpi : std::nullopt,
                                 s.pointer ? s.pointer->vertical : std::nullopt);
            });
        case PointerSetting::stageValues:
            return sameIn(a, b, [&](const DeviceState& s) {
                // The outer optional keeps a missing stage list apart from an empty one. Stages
                // are compared in list order: id 1 with 800 and no vertical becomes (1, 800, 800)
                // and equals a stage giving 800 for both axes, while swapping two stages counts as
                // a change.
                std::optional<std::vector<std::tuple<int, int, int>>> values;
                if (const DPIStages* list = stages(s)) {
                    values.emplace();
                    // A stage without a vertical DPI has its DPI on both axes.
                    for (const DPIStages::Stage& stage : list->stages)
                        values->emplace_back(stage.id, stage.dpi,
                                             stage.vertical.value_or(stage.dpi));
                }
                return values;
            });
        case PointerSetting::activeStage:
            // Compared by id, so editing the DPI of the active stage leaves this setting the same.
            return sameIn(a, b, [&](const DeviceState& s) {
                const DPIStages* list = stages(s);
                return list ? std::optional<int>(list->activeID) : std::nullopt;
            });
        case PointerSetting::liftOff:
            // Only the level counts, so no lift-off and a lift-off without a level compare alike.
            return sameIn(a, b, [](const DeviceState& s) {
                return s.pointer && s.pointer->liftOff ? s.pointer->liftOff->level : std::nullopt;
            });
        case PointerSetting::stageColors:
            // Colours are matched by position in the stage list. The hold colour belongs to this
            // setting, so changing it alone is reported here and not under hold, which compares
            // only the DPI and the enabled flag.
            return sameIn(a, b, [&](const DeviceState& s) {
                std::optional<std::vector<std::optional<RGB>>> colors;
                if (const DPIStages* list = stages(s)) {
                    colors.emplace();
                    for (const DPIStages::Stage& stage : list->stages)
                        colors->push_back(stage.color);
                }
                // No hold stage and a hold stage without colour compare alike.
                const std::optional<RGB> hold =
                    s.pointer && s.pointer->hold ? s.pointer->hold->color : std::nullopt;
                return std::pair(colors, hold);
            });
        case PointerSetting::hold:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.pointer && s.pointer->hold
                           ? std::optional(
                                 std::pair(s.pointer->hold->dpi, s.pointer->hold->isEnabled))
                           : std::nullopt;
            });
    }
    return true;
}

// isSame calls this for brightness, effect and lightIdle only, which is why the default branch can
// stand for lightIdle. Another kind sent here would be compared as an idle setting.
bool sameLighting(Stored::Case kind, const DeviceState& a, const DeviceState& b) {
    switch (kind) {
        case Stored::Case::brightness:
            return sameIn(a, b, [](const DeviceState& s) {
                // The overall level and the zone levels form one setting, so a change in either is
                // a difference. Lighting without zones gives an empty list, which is not equal to
                // the none of a state without lighting.
                std::optional<int> overall;
                std::optional<std::vector<std::optional<int>>> zones;
                if (s.lighting) {
                    if (s.lighting->brightness) overall = s.lighting->brightness->value;
                    zones.emplace();
                    for (const LightingState::Zone& zone : s.lighting->zones)
                        zones->push_back(zone.brightness ? std::optional(zone.brightness->value)
                                                         : std::nullopt);
                }
                return std::pair(overall, zones);
            });
        case Stored::Case::effect:
            return sameIn(a, b, [](const DeviceState& s) {
                // Effects are matched by zone position, so an added zone is a difference even when
                // the earlier zones keep their effects.
                std::optional<std::vector<std::optional<LightEffect>>> effects;
                if (s.lighting) {
                    effects.emplace();
                    for (const LightingState::Zone& zone : s.lighting->zones)
                        effects->push_back(zone.effect);
                }
                return effects;
            });
        default:  // lightIdle
            return sameIn(a, b, [](const DeviceState& s) {
                const LightIdle* idle =
                    s.lighting && s.lighting->idle ? &*s.lighting->idle : nullptr;
                // An idle setting without an effect still differs from no idle setting, because
                // its timeout value is present on one side only.
                return std::pair(idle ? std::optional(idle->timeout.value) : std::nullopt,
                                 idle ? idle->effect : std::nullopt);
            });
    }
}

}  // namespace

// Compares whole fields with their own equality and not setting by setting, so a changed input
// assignment is noticed here although isSame reports inputs as unchanged.
bool DeviceState::hasSameContent(const DeviceState& other) const {
    // Host slots, unreadable capabilities, notes, the setting sets, means and canRestore are not
    // content a setting can touch.
    return pointer == other.pointer && rate == other.rate && power == other.power &&
           wheel == other.wheel && indicators == other.indicators && profiles == other.profiles &&
           lighting == other.lighting && keys == other.keys && inputs == other.inputs &&
           switches == other.switches && sensor == other.sensor && audio == other.audio &&
           name == other.name;
}

bool DeviceState::isSame(const Stored& key, const DeviceState& other) const {
    using Case = Stored::Case;
    const DeviceState& a = *this;
    const DeviceState& b = other;
    switch (key.kind()) {
        case Case::pointer:
            return samePointer(*key.setting<PointerSetting>(), a, b);
        case Case::power:
            return sameIn(a, b, [&](const DeviceState& s) {
                return entryOf(s.power, *key.setting<PowerSetting>(), adjustableValue);
            });
        case Case::powerSwitch:
            return sameIn(a, b, [&](const DeviceState& s) {
                return flagOf(s.power ? &s.power->switches : nullptr, *key.setting<PowerSwitch>());
            });
        case Case::powerActive:
            return sameIn(a, b, [&](const DeviceState& s) {
                return flagOf(s.power ? &s.power->active : nullptr, *key.setting<PowerSetting>());
            });
        case Case::sensor:
            return sameIn(a, b, [&](const DeviceState& s) {
                return entryOf(s.sensor, *key.setting<SensorSetting>(), adjustableValue);
            });
        case Case::switches:
            return sameIn(a, b, [&](const DeviceState& s) {
                return entryOf(s.switches, *key.setting<SwitchSetting>(), adjustableValue);
            });
        case Case::audio:
            return sameIn(a, b, [&](const DeviceState& s) {
                return entryOf(s.audio, *key.setting<AudioSetting>(), adjustableValue);
            });
        case Case::wheel:
            return sameIn(a, b, [&](const DeviceState& s) {
                return flagOf(s.wheel ? &s.wheel->toggles : nullptr, *key.setting<WheelSetting>());
            });
        case Case::rate:
            // Only the polling rate in hertz is compared, so a change elsewhere in the rate state
            // does not show under this key.
            return sameIn(a, b, [](const DeviceState& s) {
                return s.rate ? std::optional(s.rate->polling.hertz) : std::nullopt;
            });
        case Case::brightness:
        case Case::effect:
        case Case::lightIdle:
            return sameLighting(key.kind(), a, b);
        case Case::inputs:
            // Assignments are verified by their own batch write, not as one setting.
            return true;
        case Case::activeProfile:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.profiles ? std::optional(s.profiles->active) : std::nullopt;
            });
        case Case::actuation:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.keys ? s.keys->travel.actuation : std::nullopt;
            });
        case Case::rapidTrigger:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.keys ? s.keys->travel.rapidTrigger : std::nullopt;
            });
        case Case::continuousRapidTrigger:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.keys ? s.keys->isContinuous : std::nullopt;
            });
        case Case::snapTap:
            return sameIn(
                a, b, [](const DeviceState& s) { return s.keys ? s.keys->snapTap : std::nullopt; });
        case Case::indicators:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.indicators ? std::optional(s.indicators->modes) : std::nullopt;
            });
        case Case::deviceName:
            return sameIn(a, b, [](const DeviceState& s) {
                return s.name ? std::optional(s.name->value) : std::nullopt;
            });
    }
    return true;
}

// Collects the keys of both states, since a setting may have appeared or vanished between the two
// readings, then drops those whose readings are equal. Inputs keys drop out in every case, because
// isSame returns true for them.
std::set<Stored> DeviceState::differences(const DeviceState& other) const {
    std::set<Stored> keys;
    for (const auto& [key, declared] : settings())
        keys.insert(key);
    for (const auto& [key, declared] : other.settings())
        keys.insert(key);
    std::erase_if(keys, [&](const Stored& key) { return isSame(key, other); });
    return keys;
}

// Tells which settings changed since `old` without being among the written keys. If a DPI write
// also moved the active stage, nothing is returned for the stage; if the lift-off level changed as
// well, its key is returned.
std::set<Stored> DeviceState::unexpected(const DeviceState& old,
                                         const std::vector<Stored>& keys) const {
    std::set<Stored> written(keys.begin(), keys.end());
    // Writing any of these may move the others (a new DPI selects a stage, new stages a DPI);
    // the lift-off is not part of that group.
    const std::vector<Stored> pointerGroup{
        Stored::pointer(PointerSetting::dpi), Stored::pointer(PointerSetting::stageValues),
        Stored::pointer(PointerSetting::activeStage), Stored::pointer(PointerSetting::stageColors),
        Stored::pointer(PointerSetting::hold)};
    // One written member is enough to excuse the whole group of five. Writing only the lift-off
    // excuses the lift-off alone, so a DPI that moved with it is still reported.
    if (std::any_of(pointerGroup.begin(), pointerGroup.end(),
                    [&](const Stored& key) { return written.contains(key); }))
        written.insert(pointerGroup.begin(), pointerGroup.end());
    // Which state is passed as the other makes no difference here: the keys come from both and the
    // comparison is symmetric.
    std::set<Stored> changed = differences(old);
    std::erase_if(changed, [&](const Stored& key) { return written.contains(key); });
    return changed;
}

}  // namespace cobaltine
