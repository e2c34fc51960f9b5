/*
 * Dispatches on the kind of a setting key, takes the matching value out of a device state and
 * hands it to the capability interface that writes it. restoreSent holds the main switch; pointer,
 * lighting and analog key settings go on to helpers of their own, the others to writeIf, except
 * inputs, which end there. Each path has three outcomes: true for writes that succeeded, false
 * when there was nothing to write, an error when a write failed. restore runs the same switch and
 * folds true and false into success.
 */
#include "peripherals/policies/Restore.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/device/AnalogKeyDevice.h"
#include "peripherals/device/AudioDevice.h"
#include "peripherals/device/IndicatorDevice.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/NamingDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/device/WheelDevice.h"

namespace cobaltine {
namespace {

using Case = Stored::Case;

// Nothing to write: the value is absent, a condition is unmet or the capability is missing.
constexpr bool nothingSent = false;

// Never gives false: an attempted write either succeeded or passes its error on, so false stays
// reserved for nothingSent.
Result<bool> sent(const Status& written) {
    if (!written) return fail(written.error());
    return true;
}

// The value of `setting` in a map of Adjustables, when it has an entry.
template <class Setting, class Map>
std::optional<int> adjustableValue(const Map& settings, Setting setting) {
    const auto it = settings.find(setting);
    if (it == settings.end()) return std::nullopt;
    return it->second.value;
}

// A missing entry gives none, a stored false gives false. Callers need the difference, since
// switching something off is a write too.
template <class Setting>
std::optional<bool> flag(const std::map<Setting, bool>& flags, Setting setting) {
    const auto it = flags.find(setting);
    if (it == flags.end()) return std::nullopt;
    return it->second;
}

// The capability is looked up once for all settings, but each case tests it together with its own
// value, so a missing one ends in nothingSent whichever setting is asked for.
Result<bool> restorePointer(Peripheral& device, PointerSetting setting,
                            const PointerSettings& pointer) {
    PointerDevice* writer = capability<PointerDevice>(device);
    switch (setting) {
        case PointerSetting::dpi:
            // The only key that consults an editable set: a DPI shown read-only is not written.
            if (!pointer.dpi || !pointer.editable.contains(PointerSetting::dpi) || !writer)
                return nothingSent;
            // The vertical value goes along in the same call and is not tested here: setDPI gets
            // it just as the state holds it.
            return sent(writer->setDPI(*pointer.dpi, pointer.vertical));
        case PointerSetting::stageValues:
        case PointerSetting::activeStage:
        case PointerSetting::stageColors:
            // Each of the three writes the whole stage set, active id and profile included.
            if (!pointer.stages || !writer) return nothingSent;
            // Restoring two of these keys from one state therefore sends the same stage set twice.
            return sent(writer->setDPIStages(*pointer.stages));
        case PointerSetting::liftOff:
            // Either the lift-off or its level may be absent. The lift-off is tested first because
            // the level is read through it.
            if (!pointer.liftOff || !pointer.liftOff->level || !writer) return nothingSent;
            return sent(writer->setLiftOff(*pointer.liftOff->level));
        case PointerSetting::hold:
            if (!pointer.hold || !writer) return nothingSent;
            return sent(writer->setHoldStage(*pointer.hold));
    }
    // Reached only by a setting without a case above, since each case returns.
    return nothingSent;
}

// Two exclusive ways: with a device-wide value the zones' own brightness values are not looked at,
// without one each zone that has a value gets its own write.
Result<bool> restoreBrightness(LightingDevice& writer, const LightingState& lighting) {
    if (lighting.brightness) {
        // The device-wide brightness governs every zone: one write naming them all.
        std::vector<LightZone> zones;
        for (const LightingState::Zone& zone : lighting.zones)
            zones.push_back(zone.zone);
        return sent(writer.setBrightness(lighting.brightness->value, zones, lighting.profile));
    }
    // Stays false when no zone holds a brightness, so that counts as nothing sent. With three
    // zones of which the second has no value, two writes go out and the result is true.
    bool any = false;
    for (const LightingState::Zone& zone : lighting.zones) {
        if (!zone.brightness) continue;
        const Status written =
            writer.setBrightness(zone.brightness->value, {zone.zone}, lighting.profile);
        // Stops at the first failure: later zones are not tried, and the error does not tell
        // whether earlier ones were written.
        if (!written) return fail(written.error());
        any = true;
    }
    return any;
}

// Zones may hold different effects, so each is written by a call that names it alone. Zones
// without an effect are skipped and keep what the device has.
Result<bool> restoreEffect(LightingDevice& writer, const LightingState& lighting) {
    bool any = false;
    for (const LightingState::Zone& zone : lighting.zones) {
        if (!zone.effect) continue;
        const Status written = writer.setEffect(*zone.effect, {zone.zone}, lighting.profile);
        if (!written) return fail(written.error());
        any = true;
    }
    return any;
}

// Takes the kind of the key, not a setting, because the kind alone tells the lighting keys apart.
// All of them need the same capability, so it is tested once up front.
Result<bool> restoreLighting(Peripheral& device, Case kind, const LightingState& lighting) {
    LightingDevice* writer = capability<LightingDevice>(device);
    if (!writer) return nothingSent;
    switch (kind) {
        case Case::brightness:
            return restoreBrightness(*writer, lighting);
        case Case::effect:
            return restoreEffect(*writer, lighting);
        case Case::lightIdle:
            if (!lighting.idle) return nothingSent;
            // Timeout and idle effect share one call, so restoring this key always writes both.
            return sent(writer->setLightIdle(lighting.idle->timeout.value, lighting.idle->effect,
                                             lighting.profile));
        default:
            return nothingSent;
    }
}

// As for lighting, the kind selects the value. Each value is tested on its own, so a state that
// holds only some of them still restores those.
Result<bool> restoreKeys(Peripheral& device, Case kind, const AnalogKeysState& keys) {
    AnalogKeyDevice* writer = capability<AnalogKeyDevice>(device);
    if (!writer) return nothingSent;
    // No key list: the values are those common to every key.
    switch (kind) {
        case Case::actuation:
            if (!keys.travel.actuation) return nothingSent;
            return sent(writer->setActuation(*keys.travel.actuation, std::nullopt, keys.profile));
        case Case::rapidTrigger:
            if (!keys.travel.rapidTrigger) return nothingSent;
            return sent(
                writer->setRapidTrigger(*keys.travel.rapidTrigger, std::nullopt, keys.profile));
        case Case::continuousRapidTrigger:
            // Tests whether a value is there, not whether it is true: a stored false is written as
            // well.
            if (!keys.isContinuous) return nothingSent;
            return sent(writer->setContinuousRapidTrigger(*keys.isContinuous, keys.profile));
        case Case::snapTap:
            if (!keys.snapTap) return nothingSent;
            return sent(writer->setSnapTap(*keys.snapTap, keys.profile));
        default:
            return nothingSent;
    }
}

// Looks up the capability and the value; writes only when both are there.
template <class Device, class Value, class Write>
Result<bool> writeIf(Peripheral& device, const std::optional<Value>& value, Write write) {
    // The write runs before this returns, so the callers' lambdas can capture their locals by
    // reference. It receives the unwrapped value and needs no test of its own.
    Device* writer = capability<Device>(device);
    if (!value || !writer) return nothingSent;
    return sent(write(*writer, *value));
}

}  // namespace

// Each case relies on the key's kind matching the setting type it asks for: the setting is
// dereferenced without a test. A new kind that carries a setting must keep to that pairing.
Result<bool> restoreSent(Peripheral& device, const Stored& key, const DeviceState& state) {
    switch (key.kind()) {
        case Case::pointer:
            if (!state.pointer) return nothingSent;
            return restorePointer(device, *key.setting<PointerSetting>(), *state.pointer);
        case Case::power: {
            if (!state.power) return nothingSent;
            const PowerSetting setting = *key.setting<PowerSetting>();
            return writeIf<PowerDevice>(
                device, adjustableValue(state.power->settings, setting),
                [&](PowerDevice& d, int v) { return d.setPower(setting, v); });
        }
        // The lambda calls setPower with a PowerSwitch and a bool, where the case above passes a
        // PowerSetting and an int; the argument types select the overload.
        case Case::powerSwitch: {
            if (!state.power) return nothingSent;
            const PowerSwitch power = *key.setting<PowerSwitch>();
            // Written from the switch map even when the switch is not listed as editable.
            return writeIf<PowerDevice>(
                device, flag(state.power->switches, power),
                [&](PowerDevice& d, bool on) { return d.setPower(power, on); });
        }
        // Uses the same setting type as Case::power but another map. Restoring both the value of a
        // setting and whether it is active takes two keys.
        case Case::powerActive: {
            if (!state.power) return nothingSent;
            const PowerSetting setting = *key.setting<PowerSetting>();
            return writeIf<PowerDevice>(
                device, flag(state.power->active, setting),
                [&](PowerDevice& d, bool on) { return d.setPowerActive(setting, on); });
        }
        case Case::sensor: {
            if (!state.sensor) return nothingSent;
            const SensorSetting setting = *key.setting<SensorSetting>();
            return writeIf<SensorDevice>(
                device, adjustableValue(state.sensor->settings, setting),
                [&](SensorDevice& d, int v) { return d.setSensor(setting, v); });
        }
        case Case::switches: {
            if (!state.switches) return nothingSent;
            const SwitchSetting setting = *key.setting<SwitchSetting>();
            return writeIf<SwitchDevice>(
                device, adjustableValue(state.switches->settings, setting),
                [&](SwitchDevice& d, int v) { return d.setSwitch(setting, v); });
        }
        case Case::wheel: {
            if (!state.wheel) return nothingSent;
            const WheelSetting setting = *key.setting<WheelSetting>();
            return writeIf<WheelDevice>(
                device, flag(state.wheel->toggles, setting),
                [&](WheelDevice& d, bool on) { return d.setWheel(setting, on); });
        }
        case Case::rate: {
            // Starting from an empty optional lets writeIf treat a state without a rate part like
            // a missing value. The active profile, the indicators and the device name are handled
            // the same way.
            std::optional<PollingRate> polling;
            if (state.rate) polling = state.rate->polling;
            return writeIf<RateDevice>(device, polling, [](RateDevice& d, const PollingRate& p) {
                return d.setPollingRate(p);
            });
        }
        case Case::brightness:
        case Case::effect:
        case Case::lightIdle:
            if (!state.lighting) return nothingSent;
            return restoreLighting(device, key.kind(), *state.lighting);
        case Case::inputs:
            // Assignments are written by their own batch path, never from a state.
            return nothingSent;
        case Case::activeProfile: {
            std::optional<int> active;
            if (state.profiles) active = state.profiles->active;
            return writeIf<ProfileDevice>(
                device, active, [](ProfileDevice& d, int p) { return d.activateProfile(p); });
        }
        case Case::actuation:
        case Case::rapidTrigger:
        case Case::continuousRapidTrigger:
        case Case::snapTap:
            if (!state.keys) return nothingSent;
            return restoreKeys(device, key.kind(), *state.keys);
        case Case::indicators: {
            // Only an absent list stops the write; an empty one is still a value and reaches
            // setIndicators.
            std::optional<std::vector<IndicatorMode>> modes;
            if (state.indicators) modes = state.indicators->modes;
            return writeIf<IndicatorDevice>(
                device, modes, [](IndicatorDevice& d, const std::vector<IndicatorMode>& m) {
                    return d.setIndicators(m);
                });
        }
        case Case::audio: {
            if (!state.audio) return nothingSent;
            const AudioSetting setting = *key.setting<AudioSetting>();
            return writeIf<AudioDevice>(
                device, adjustableValue(state.audio->settings, setting),
                [&](AudioDevice& d, int v) { return d.setAudio(setting, v); });
        }
        case Case::deviceName: {
            std::optional<std::string> name;
            if (state.name) name = state.name->value;
            return writeIf<NamingDevice>(device, name, [](NamingDevice& d, const std::string& n) {
                return d.setDeviceName(n);
            });
        }
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new kind. At run time such a kind writes nothing.
    return nothingSent;
}

Status restore(Peripheral& device, const Stored& key, const DeviceState& state) {
    const Result<bool> result = restoreSent(device, key, state);
    if (!result) return fail(result.error());
    return ok();
}

}  // namespace cobaltine
