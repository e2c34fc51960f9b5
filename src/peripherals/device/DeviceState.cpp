/*
 * Answers questions about one device reading: which panel sections to show, which settings it
 * declares, what locks them, how to leave a stuck journal, and in which order to probe or restore.
 * present feeds sections and settings feeds locks, so a new setting has to enter settings before
 * locks can see it. None of these methods changes the state; each result is built anew from the
 * fields.
 */
#include "peripherals/device/DeviceState.h"

#include <algorithm>

namespace cobaltine {

// Having a value is enough, even one that offers nothing to change; only the pointer settings get
// a further test.
std::set<Capability> DeviceState::present() const {
    std::set<Capability> result;
    const auto add = [&](bool has, Capability c) {
        if (has) result.insert(c);
    };
    add(pointer && !pointer->isEmpty(), Capability::pointer);
    add(rate.has_value(), Capability::rate);
    add(power.has_value(), Capability::power);
    add(wheel.has_value(), Capability::wheel);
    add(indicators.has_value(), Capability::indicators);
    add(profiles.has_value(), Capability::profiles);
    add(lighting.has_value(), Capability::lighting);
    add(keys.has_value(), Capability::keys);
    add(inputs.has_value(), Capability::inputs);
    add(switches.has_value(), Capability::switches);
    add(sensor.has_value(), Capability::sensor);
    add(audio.has_value(), Capability::audio);
    add(name.has_value(), Capability::naming);
    add(hosts.has_value(), Capability::hosts);
    return result;
}

bool DeviceState::hasAssignableInputs() const {
    return inputs && inputs->isAccessible() && !inputs->slots().empty();
}

// A capability whose reading failed counts as shown, so its section stays on the panel. The inputs
// section has a stricter test: a layout without slots counts as present, yet gives no section
// unless profiles exist or one of the two could not be read.
std::vector<DeviceSection> DeviceState::sections() const {
    std::set<Capability> shown = present();
    shown.insert(unreadable.begin(), unreadable.end());
    const bool inputsAllowed = hasAssignableInputs() || profiles.has_value() ||
                               unreadable.contains(Capability::inputs) ||
                               unreadable.contains(Capability::profiles);
    std::vector<DeviceSection> result;
    for (DeviceSection section : allCases<DeviceSection>()) {
        if (section == DeviceSection::inputs && !inputsAllowed) continue;
        const auto caps = capabilities(section);
        if (std::any_of(caps.begin(), caps.end(), [&](Capability c) { return shown.contains(c); }))
            result.push_back(section);
    }
    return result;
}

JournalExits DeviceState::journalExits(std::optional<JournalFailure> failure) const {
    const auto has = [&](DeviceNote note) {
        return std::find(notes.begin(), notes.end(), note) != notes.end();
    };
    const bool pending = has(DeviceNote::journalPending);
    // An unreadable journal is tested before a pending one, since it may be set aside at once,
    // without a failed recovery. The failure is passed on only when a pending note stands beside
    // it.
    if (has(DeviceNote::journalUnreadable))
        return {pending, true, pending ? failure : std::nullopt, false};
    // Setting a pending journal aside is offered only once recovering it has failed.
    if (pending) return {true, failure.has_value(), failure, false};
    // The other connection's journal is recovered there; here it may only be set aside. This
    // connection's own journal is gone, so its stored failure may be forgotten.
    if (has(DeviceNote::journalElsewhereWired) || has(DeviceNote::journalElsewhereWireless))
        return {false, true, std::nullopt, true};
    return {false, false, std::nullopt, true};
}

// The comparison covers every field, notes and unreadable capabilities included, so a read-back
// with one extra note already counts as different. hasSameContent is the narrower comparison.
bool DeviceState::isUnconfirmed(const DeviceState& reading, bool afterWrite) const {
    return afterWrite && reading != *this;
}

}  // namespace cobaltine

namespace cobaltine {
namespace {

// A colour on the hold setting is enough, even without a stage list.
bool hasStageColor(const PointerSettings& pointer) {
    if (pointer.hold && pointer.hold->color) return true;
    return pointer.stages &&
           std::any_of(pointer.stages->stages.begin(), pointer.stages->stages.end(),
                       [](const DPIStages::Stage& s) { return s.color.has_value(); });
}

// The key function turns a setting into its Stored key, so one loop serves power, sensor, switches
// and audio.
template <class Setting>
void addAdjustables(std::map<Stored, Declared>& result, const std::map<Setting, Adjustable>& values,
                    Stored (*key)(Setting)) {
    for (const auto& [setting, value] : values)
        result.emplace(key(setting), Declared{value.isEditable(), value.isBounded});
}

// Only the DPI and the stage values depend on a known range; the other pointer settings count as
// bounded without one. A missing range leaves those two declared but unbounded.
void addPointer(std::map<Stored, Declared>& result, const PointerSettings& pointer) {
    const auto editable = [&](PointerSetting s) { return pointer.editable.contains(s); };
    const bool hasRange = pointer.range.has_value();
    if (pointer.dpi)
        result.emplace(Stored::pointer(PointerSetting::dpi),
                       Declared{editable(PointerSetting::dpi), hasRange});
    if (pointer.stages) {
        result.emplace(Stored::pointer(PointerSetting::stageValues),
                       Declared{editable(PointerSetting::stageValues), hasRange});
        result.emplace(Stored::pointer(PointerSetting::activeStage),
                       Declared{editable(PointerSetting::activeStage), true});
    }
    if (pointer.liftOff)
        result.emplace(Stored::pointer(PointerSetting::liftOff),
                       Declared{editable(PointerSetting::liftOff), true});
    if (pointer.hold)
        result.emplace(Stored::pointer(PointerSetting::hold),
                       Declared{editable(PointerSetting::hold), true});
    if (hasStageColor(pointer))
        result.emplace(Stored::pointer(PointerSetting::stageColors),
                       Declared{editable(PointerSetting::stageColors), true});
}

void addPower(std::map<Stored, Declared>& result, const PowerState& power) {
    addAdjustables(result, power.settings, &Stored::power);
    // Switches and active flags are declared whether on or off; only membership in
    // editableSwitches or switchable makes them editable.
    for (const auto& [s, isOn] : power.switches)
        result.emplace(Stored::powerSwitch(s), Declared{power.editableSwitches.contains(s), true});
    for (const auto& [s, isActive] : power.active)
        result.emplace(Stored::powerActive(s), Declared{power.switchable.contains(s), true});
}

void addLighting(std::map<Stored, Declared>& result, const LightingState& lighting) {
    std::vector<const Adjustable*> brightnesses;
    if (lighting.brightness) brightnesses.push_back(&*lighting.brightness);
    for (const LightingState::Zone& zone : lighting.zones)
        if (zone.brightness) brightnesses.push_back(&*zone.brightness);
    // One brightness key stands for the device and all its zones, so it is editable if one of them
    // is, but bounded only if all are. One editable, bounded value and one fixed, unbounded value
    // give {true, false}. The empty list is left out because all_of would call it bounded.
    if (!brightnesses.empty()) {
        const bool editable = std::any_of(brightnesses.begin(), brightnesses.end(),
                                          [](const Adjustable* a) { return a->isEditable(); });
        const bool bounded = std::all_of(brightnesses.begin(), brightnesses.end(),
                                         [](const Adjustable* a) { return a->isBounded; });
        result.emplace(Stored::brightness, Declared{editable, bounded});
    }

    // A current effect is enough to declare the setting, but it is editable only if some zone
    // lists effects to choose from.
    const auto& zones = lighting.zones;
    if (std::any_of(zones.begin(), zones.end(), [](const LightingState::Zone& z) {
            return z.effect.has_value() || !z.effects.empty();
        })) {
        const bool offers = std::any_of(zones.begin(), zones.end(),
                                        [](const auto& z) { return !z.effects.empty(); });
        result.emplace(Stored::effect, Declared{offers, true});
    }

    // Either an editable timeout or a list of effects makes the idle setting editable, while its
    // bounds come from the timeout alone.
    if (lighting.idle)
        result.emplace(Stored::lightIdle, Declared{lighting.idle->timeout.isEditable() ||
                                                       !lighting.idle->effects.empty(),
                                                   lighting.idle->timeout.isBounded});
}

void addAnalogKeys(std::map<Stored, Declared>& result, const AnalogKeysState& keys) {
    constexpr Declared open{true, true};
    if (keys.travel.actuation) result.emplace(Stored::actuation, open);
    if (keys.travel.rapidTrigger) result.emplace(Stored::rapidTrigger, open);
    if (keys.isContinuous) result.emplace(Stored::continuousRapidTrigger, open);
    if (keys.snapTap) result.emplace(Stored::snapTap, open);
}

}  // namespace

std::map<Stored, Declared> DeviceState::settings() const {
    std::map<Stored, Declared> result;
    if (pointer) addPointer(result, *pointer);
    if (rate) result.emplace(Stored::rate, Declared{rate->isEditable, true});
    if (power) addPower(result, *power);
    if (sensor) addAdjustables(result, sensor->settings, &Stored::sensor);
    if (switches) addAdjustables(result, switches->settings, &Stored::switches);
    if (audio) addAdjustables(result, audio->settings, &Stored::audio);
    if (name) result.emplace(Stored::deviceName, Declared{name->maximumBytes > 0, true});
    if (wheel)
        for (const auto& [s, isOn] : wheel->toggles)
            result.emplace(Stored::wheel(s), Declared{true, true});
    if (indicators)
        result.emplace(Stored::indicators, Declared{indicators->options.size() > 1, true});
    if (profiles)
        result.emplace(
            Stored::activeProfile,
            Declared{!profiles->selectable.empty() || !profiles->creatable.empty(), true});
    if (lighting) addLighting(result, *lighting);
    if (keys) addAnalogKeys(result, *keys);
    // This is stricter than hasAssignableInputs: a software layout can have its panel section but
    // declares no stored setting.
    if (inputs && inputs->isAccessible() && !inputs->isSoftware() && !inputs->slots().empty())
        result.emplace(Stored::inputs, Declared{!inputs->editable().empty(), true});
    return result;
}

// For each setting the first check that applies decides, so the order of the checks is part of the
// rule. A setting that passes through without an entry is free to change.
std::map<Stored, Lock> DeviceState::locks(const std::optional<Findings>& findings,
                                          std::string_view version) const {
    std::map<Stored, Lock> result;
    for (const auto& [key, declared] : settings()) {
        const auto meansIt = means.find(key);
        const std::optional<Means> keyMeans =
            meansIt == means.end() ? std::nullopt : std::optional<Means>(meansIt->second);
        // A missing permission outranks everything, even for a setting that the device does not
        // offer to change.
        if (keyMeans && keyMeans->needed()) {
            result.emplace(key, Lock::permission(*keyMeans->needed()));
            continue;
        }
        // The bounds are consulted only for settings that cannot be edited: {false, true} gives
        // unproven and {false, false} gives unbounded. An editable setting goes on to the findings
        // even when it is unbounded.
        if (!declared.isEditable) {
            result.emplace(key, declared.isBounded ? Lock::unproven : Lock::unbounded);
            continue;
        }
        if (!findings) {
            result.emplace(key, Lock::unproven);
            continue;
        }
        // A probe that learnt nothing waits for its next try; meanwhile the user may write.
        if (findings->waiting.contains(key.name())) continue;
        // A finding made while the means were missing says nothing now that they are available.
        if (!findings->isCurrent(key, keyMeans)) {
            result.emplace(key, Lock::checking);
            continue;
        }
        // A verdict is final and is looked up without the version: rejected locks the setting, a
        // different verdict frees it. The version matters only for the two checks that follow.
        if (const auto verdict = (*findings)[key]) {
            if (*verdict == Finding::rejected) result.emplace(key, Lock::rejected);
            continue;
        }
        if (findings->hasSideEffect(key, version)) {
            result.emplace(key, Lock::sideEffect);
            continue;
        }
        if (findings->isUnprobed(key, version)) continue;
        // Also a side effect or unprobed state recorded under an earlier version: examine again.
        result.emplace(key, Lock::checking);
    }
    return result;
}

// The tests run from the last rank down, so a setting in several sets takes the highest: one that
// is both restarting and persistent gets 2. Names break ties, so the order does not depend on how
// the set sorts its keys.
std::vector<Stored> DeviceState::probingOrder(const std::set<Stored>& keys) const {
    const auto rank = [&](const Stored& key) {
        if (key == Stored::activeProfile) return 3;
        if (restarting.contains(key)) return 2;
        if (persistent.contains(key)) return 1;
        return 0;
    };
    std::vector<Stored> order(keys.begin(), keys.end());
    std::sort(order.begin(), order.end(), [&](const Stored& a, const Stored& b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        return a.name() < b.name();
    });
    return order;
}

std::vector<Stored> DeviceState::restoringOrder(const std::set<Stored>& keys) {
    std::set<Stored> group = keys;
    const Stored stageValues = Stored::pointer(PointerSetting::stageValues);
    const Stored activeStage = Stored::pointer(PointerSetting::activeStage);
    const Stored stageColors = Stored::pointer(PointerSetting::stageColors);
    // Restoring the stage values writes the whole stage set, active stage and colours included.
    if (group.contains(stageValues) || group.contains(activeStage) || group.contains(stageColors)) {
        group.erase(activeStage);
        group.erase(stageColors);
        group.insert(stageValues);
    }
    std::vector<Stored> order(group.begin(), group.end());
    std::sort(order.begin(), order.end(), [](const Stored& a, const Stored& b) {
        const bool aFirst = a == Stored::activeProfile, bFirst = b == Stored::activeProfile;
        if (aFirst != bFirst) return aFirst;
        return a.name() < b.name();
    });
    return order;
}

}  // namespace cobaltine
