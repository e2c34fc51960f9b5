// The Kone Pro Air's settings: pointer, polling rate, angle snapping and debounce in the sensor
// block, lighting in the light block (both of the active profile record), and the power-saving
// switch, which is written on its own.
#include <algorithm>
#include <set>

#include "turtle_beach_device/TurtleBeachMouse.h"

namespace cobaltine::turtlebeach {

namespace {

namespace koneAirSettings {

// The offsets from here to debounceByte index the sensor block, apart from brightnessByte, which
// indexes the light block.
constexpr std::size_t rateByte = 1;
constexpr std::size_t snappingByte = 2;
constexpr std::size_t stageByte = Kone::Sensor::stageByte;
constexpr int stageCount = Kone::Sensor::stages;
constexpr std::size_t liftOffByte = 14;
constexpr std::size_t debounceByte = 19;
constexpr std::size_t brightnessByte = 3;
// The highest debounce a read accepts: switchState() takes 10 and answers invalidResponse for 11.
constexpr int debounceMost = 10;
constexpr std::uint8_t savingOn = 0xAA;

// The lift-off code of a level, and the level of a code.
constexpr std::array<std::uint8_t, 2> liftOffCodes{0x07, 0x06};

// The level is the code's place in the table: 0x07 gives 0 and 0x06 gives 1. Any other code gives
// nothing, and pointerSettings() then leaves lift-off out of the editable settings.
std::optional<int> liftOffLevel(std::uint8_t code) {
    const auto found = std::ranges::find(liftOffCodes, code);
    if (found == liftOffCodes.end()) return std::nullopt;
    return static_cast<int>(found - liftOffCodes.begin());
}


// Each value is stored in units of 50 as two bytes, low byte first, from byte 4 on. 800 becomes
// 16, stored as 10 00; 19000 becomes 380, stored as 7C 01. A remainder below 50 is dropped. Five
// values fill bytes 4 to 13, right before the lift-off byte, so a longer list would overwrite it.
void setValues(Kone::Sensor& sensor, const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int units = values[i] / 50;
        sensor.bytes[4 + 2 * i] = static_cast<std::uint8_t>(units & 0xFF);
        sensor.bytes[5 + 2 * i] = static_cast<std::uint8_t>(units >> 8 & 0xFF);
    }
}

// A set, so the order of the zones and repeated ones do not matter to the callers' comparisons.
std::set<int> zoneIDs(const std::vector<LightZone>& zones) {
    std::set<int> ids;
    for (const LightZone& zone : zones)
        ids.insert(zone.id);
    return ids;
}

// A caller that names no profile accepts whichever is active. One that does gets stale if the
// record being edited carries another number.
Status staleUnless(std::optional<int> named, const Kone::Profile& record) {
    if (named && *named != record.number()) return fail(PeripheralError::stale);
    return ok();
}

}  // namespace koneAirSettings

}  // namespace

// Stage data is read only when isStaged() holds, because the stage byte is used as an index into
// the values. Without it the result has no DPI, no stages and at most lift-off as editable.
Result<PointerSettings> TurtleBeachMouse::pointerSettings() {
    using namespace koneAirSettings;
    const auto now = current();
    if (!now) return fail(now.error());
    const Kone::Sensor& sensor = now->sensor;
    const std::vector<int> values = sensor.values();
    PointerSettings settings(std::nullopt, std::nullopt, std::nullopt);
    const bool staged = sensor.isStaged();
    if (staged) {
        const int active = sensor.bytes[stageByte];
        settings.dpi = values[static_cast<std::size_t>(active)];
        std::vector<DPIStages::Stage> stages;
        // A value of 0 marks a stage that is off, so it is left out while the others keep their
        // ids. 800, 0, 1600, 0, 0 lists stages 1 and 3.
        for (int i = 0; i < stageCount; ++i)
            if (values[static_cast<std::size_t>(i)] > 0)
                stages.emplace_back(static_cast<std::uint8_t>(i + 1),
                                    values[static_cast<std::size_t>(i)]);
        // The byte counts stages from 0 and the ids from 1: a stage byte of 2 is stage 3.
        // setDPIStages() subtracts the 1 again.
        settings.stages = DPIStages(static_cast<std::uint8_t>(active + 1), std::move(stages),
                                    static_cast<int>(sensor.bytes[0]));
        settings.stageCount = ClosedRange{1, stageCount};
        settings.stageSlots = std::vector<std::uint8_t>{1, 2, 3, 4, 5};
        // This assigns the whole set, so lift-off has to be inserted after it, further down.
        settings.editable = {PointerSetting::dpi, PointerSetting::stageValues,
                             PointerSetting::activeStage};
    }
    const std::optional<int> level = liftOffLevel(sensor.bytes[liftOffByte]);
    // Both heights are listed even when the code is unknown; the missing level and the missing
    // editable flag show that it cannot be set.
    settings.liftOff =
        LiftOffState{level, {LiftOffState::Height::veryLow, LiftOffState::Height::low}};
    if (level) settings.editable.insert(PointerSetting::liftOff);
    const Model* known = model();
    if (known && known->range.value) {
        // A known model's range wins. The general range is applied only to a staged sensor.
        settings.applyRange(std::nullopt, known->range.value);
    } else if (staged) {
        settings.applyRange(range(), std::nullopt);
    }
    return settings;
}

// Changes the active stage's value and leaves the others alone. The vertical value takes part only
// in the check; nothing of it is written.
Status TurtleBeachMouse::setDPI(int dpi, std::optional<int> vertical) {
    using namespace koneAirSettings;
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->allows(dpi, vertical)) return fail(PeripheralError::invalidValue);
    return change([dpi](Kone::Profile& record) -> Status {
        Kone::Sensor sensor = record.sensor();
        const std::size_t stage = sensor.bytes[stageByte];
        std::vector<int> values = sensor.values();
        // The record is read anew for the edit, so its stage byte is checked again before it
        // serves as an index.
        if (stage >= values.size()) return fail(PeripheralError::invalidResponse);
        values[stage] = dpi;
        setValues(sensor, values);
        record.setSensor(sensor);
        return ok();
    });
}

// Replaces all the stages at once. Ids must be unique and within range, and a stage with a colour
// is refused because nothing here stores one.
Status TurtleBeachMouse::setDPIStages(const DPIStages& stages) {
    using namespace koneAirSettings;
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    const auto state = profileState();
    if (!state) return fail(state.error());
    if (*state && stages.profile && *stages.profile != (*state)->active)
        return fail(PeripheralError::stale);
    std::set<int> ids;
    for (const DPIStages::Stage& stage : stages.stages) {
        if (stage.id < 1 || stage.id > stageCount || stage.color || !ids.insert(stage.id).second)
            return fail(PeripheralError::invalidValue);
    }
    if (!settings->allows(stages)) return fail(PeripheralError::invalidValue);
    return change([&stages](Kone::Profile& record) -> Status {
        if (const Status named = staleUnless(stages.profile, record); !named) return named;
        Kone::Sensor sensor = record.sensor();
        // Starting from zeros turns off every stage the caller leaves out: ids 1 at 800 and 3 at
        // 1600 are written as 800, 0, 1600, 0, 0.
        std::vector<int> values(stageCount, 0);
        for (const DPIStages::Stage& stage : stages.stages)
            values[static_cast<std::size_t>(stage.id - 1)] = stage.dpi;
        setValues(sensor, values);
        sensor.bytes[stageByte] = static_cast<std::uint8_t>(stages.activeID - 1);
        record.setSensor(sensor);
        return ok();
    });
}

// Refused while the present code is unknown, since pointerSettings() then does not list lift-off
// as editable. The level is also the index of its code, so the 0 or 1 check guards the array
// access.
Status TurtleBeachMouse::setLiftOff(int level) {
    using namespace koneAirSettings;
    const auto settings = pointerSettings();
    if (!settings) return fail(settings.error());
    if (!settings->editable.contains(PointerSetting::liftOff) || (level != 0 && level != 1))
        return fail(PeripheralError::invalidValue);
    return change([level](Kone::Profile& record) -> Status {
        Kone::Sensor sensor = record.sensor();
        sensor.bytes[liftOffByte] = liftOffCodes[static_cast<std::size_t>(level)];
        record.setSensor(sensor);
        return ok();
    });
}

// A rate byte that hertz() cannot translate, or a rate PollingRate::make() refuses, gives an empty
// state and no error. setPollingRate() then refuses to write.
Result<std::optional<RateState>> TurtleBeachMouse::rateState() {
    const auto now = current();
    if (!now) return fail(now.error());
    const auto hertz = now->sensor.hertz();
    if (!hertz) return std::optional<RateState>();
    auto rate = PollingRate::make({Kone::Sensor::rates.begin(), Kone::Sensor::rates.end()}, *hertz);
    if (!rate) return std::optional<RateState>();
    return std::optional(RateState{*rate, true});
}

// The rate must be one of the sensor's own rates, even if the PollingRate given was built from
// another list.
Status TurtleBeachMouse::setPollingRate(PollingRate rate) {
    const auto state = rateState();
    if (!state) return fail(state.error());
    if (!*state || !(*state)->isEditable ||
        std::ranges::find(Kone::Sensor::rates, rate.hertz) == Kone::Sensor::rates.end())
        return fail(PeripheralError::invalidValue);
    const int hertz = rate.hertz;
    return change([hertz](Kone::Profile& record) -> Status {
        Kone::Sensor sensor = record.sensor();
        sensor.setHertz(hertz);
        record.setSensor(sensor);
        return ok();
    });
}

// Only a byte of exactly 1 reads as on; any other value shows as off.
Result<SensorState> TurtleBeachMouse::sensorState() {
    using namespace koneAirSettings;
    const auto now = current();
    if (!now) return fail(now.error());
    return SensorState({{SensorSetting::angleSnapping,
                         Adjustable::toggle(now->sensor.bytes[snappingByte] == 1, true)}});
}

Status TurtleBeachMouse::setSensor(SensorSetting setting, int value) {
    using namespace koneAirSettings;
    if (setting != SensorSetting::angleSnapping || (value != 0 && value != 1))
        return fail(PeripheralError::invalidValue);
    return change([value](Kone::Profile& record) -> Status {
        Kone::Sensor sensor = record.sensor();
        sensor.bytes[snappingByte] = static_cast<std::uint8_t>(value);
        record.setSensor(sensor);
        return ok();
    });
}

// The value comes from the active profile. An unknown model gives an unbounded value, which can be
// shown but which setSwitch() refuses to change.
Result<SwitchState> TurtleBeachMouse::switchState() {
    using namespace koneAirSettings;
    const auto now = current();
    if (!now) return fail(now.error());
    const int value = now->sensor.bytes[debounceByte];
    if (value > debounceMost) return fail(PeripheralError::invalidResponse);
    const Model* known = model();
    return SwitchState(
        {{SwitchSetting::debounce,
          known ? Adjustable(value, known->debounce.value, 1, Adjustable::Unit::milliseconds)
                : Adjustable::unbounded(value, Adjustable::Unit::milliseconds)}});
}

// Debounce is written to every used slot, not just the active one, so it stays the same whichever
// profile is chosen. All steps are built before the transaction starts, so a slot that cannot be
// read stops the change before any write.
Status TurtleBeachMouse::setSwitch(SwitchSetting setting, int value) {
    using namespace koneAirSettings;
    if (setting != SwitchSetting::debounce) return fail(PeripheralError::invalidValue);
    const auto state = switchState();
    if (!state) return fail(state.error());
    const auto found = state->settings.find(SwitchSetting::debounce);
    if (found == state->settings.end() || !found->second.isBounded || !found->second.accepts(value))
        return fail(PeripheralError::invalidValue);
    const auto entries = table();
    if (!entries) return fail(entries.error());
    std::vector<Step> steps;
    for (const int slot : used(*entries)) {
        const auto record = stored(slot, *entries);
        if (!record) return fail(record.error());
        Kone::Sensor sensor = record->sensor();
        // Slots that already hold the value need no write. With 4, 4 and 8 stored and 8 asked for,
        // only the first two get a step.
        if (sensor.bytes[debounceByte] == value) continue;
        sensor.bytes[debounceByte] = static_cast<std::uint8_t>(value);
        Kone::Profile changed = *record;
        changed.setSensor(sensor);
        steps.push_back(step(slot, changed.bytes(), *record));
    }
    return transaction(steps);
}

// Asks the mouse itself, as the switch is not in the sensor block. An answer that is empty or
// begins with neither the on value nor 0 is refused instead of being read as off.
Result<PowerState> TurtleBeachMouse::powerState() {
    using namespace koneAirSettings;
    if (const auto now = current(); !now) return fail(now.error());
    const auto answer = link_.attempt(Kone::Request::saving());
    if (!answer) return fail(answer.error());
    if (answer->empty() || ((*answer)[0] != savingOn && (*answer)[0] != 0x00))
        return fail(PeripheralError::invalidResponse);
    PowerState state;
    state.switches[PowerSwitch::saving] = (*answer)[0] == savingOn;
    state.editableSwitches.insert(PowerSwitch::saving);
    return state;
}

// No numeric power setting can be written; the saving switch goes through the other overload.
Status TurtleBeachMouse::setPower(PowerSetting, int) {
    return fail(PeripheralError::notSupported);
}

// Reading the state first refuses any switch that powerState() does not report as editable.
Status TurtleBeachMouse::setPower(PowerSwitch power, bool isOn) {
    const auto state = powerState();
    if (!state) return fail(state.error());
    if (!state->editableSwitches.contains(power) || !state->switches.contains(power))
        return fail(PeripheralError::invalidValue);
    return save(isOn);
}

// Sends the request over the link directly, with no step or transaction, then reads the switch
// back. A write that went through but does not show in the reading gives unverified.
Status TurtleBeachMouse::save(bool on) {
    if (auto written = link_.attempt(Kone::Request::saving(on)); !written)
        return fail(written.error());
    const auto state = powerState();
    if (!state) return fail(state.error());
    const auto found = state->switches.find(PowerSwitch::saving);
    if (found == state->switches.end() || found->second != on)
        return fail(PeripheralError::unverified);
    return ok();
}

// The size is tested before the brightness byte is indexed, and that same test bounds the copy
// into the light block.
Result<LightingState> TurtleBeachMouse::lightingState() {
    using namespace koneAirSettings;
    const auto now = current();
    if (!now) return fail(now.error());
    const auto block = readBlock(Kone::Block::light);
    if (!block) return fail(block.error());
    if (block->size() != Kone::Light::length || (*block)[brightnessByte] > 100)
        return fail(PeripheralError::invalidResponse);
    Kone::Light light;
    std::copy(block->begin(), block->end(), light.bytes.begin());
    const Model* known = model();
    std::vector<LightingState::Zone> zones;
    // Both zones get the same effect, since the record holds one. A place is added only where the
    // known model names one for that zone.
    for (int id = 0; id < 2; ++id) {
        std::optional<LightZone::Place> place;
        if (known && static_cast<std::size_t>(id) < known->places.value.size())
            place = known->places.value[static_cast<std::size_t>(id)];
        zones.emplace_back(LightZone(id, place), std::nullopt, light.effect(),
                           Kone::Light::options());
    }
    LightingState state(
        std::move(zones),
        Adjustable(light.bytes[brightnessByte], ClosedRange{0, 100}, 1, Adjustable::Unit::portion),
        false, static_cast<int>(now->sensor.bytes[0]), true);
    const Kone::Sensor::Idle idle = now->sensor.idle();
    Adjustable timeout =
        known ? Adjustable(idle.seconds, known->idle.value, 60, Adjustable::Unit::seconds)
              : Adjustable::unbounded(idle.seconds, Adjustable::Unit::seconds);
    // Must be worked out before the next statement moves the timeout away. Zero seconds is offered
    // as never only where the timeout accepts it.
    const std::optional<int> never = timeout.accepts(0) ? std::optional(0) : std::nullopt;
    state.idle = LightIdle(std::move(timeout), never, idle.effect,
                           {Kone::Sensor::idleEffects.begin(), Kone::Sensor::idleEffects.end()});
    return state;
}

// Both zones have to be named, because one byte holds the brightness for the two of them.
Status TurtleBeachMouse::setBrightness(int value, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) {
    using namespace koneAirSettings;
    // Checked before anything is read: a value outside 0 to 100 is refused, not clamped.
    if (zoneIDs(zones) != std::set<int>{0, 1} || value < 0 || value > 100)
        return fail(PeripheralError::invalidValue);
    return change([value, profile](Kone::Profile& record) -> Status {
        if (const Status named = staleUnless(profile, record); !named) return named;
        Kone::Light light = record.light();
        light.bytes[brightnessByte] = static_cast<std::uint8_t>(value);
        record.setLight(light);
        return ok();
    });
}

// Unlike brightness, the zones are not checked here: light.set() judges effect and zones together,
// and its refusal stops the edit before the record takes the light back.
Status TurtleBeachMouse::setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) {
    const std::set<int> ids = koneAirSettings::zoneIDs(zones);
    return change([&effect, &ids, profile](Kone::Profile& record) -> Status {
        if (const Status named = koneAirSettings::staleUnless(profile, record); !named)
            return named;
        Kone::Light light = record.light();
        if (!light.set(effect, ids)) return fail(PeripheralError::invalidValue);
        record.setLight(light);
        return ok();
    });
}

// The time and effect are checked against what lightingState() offers for this model. The profile
// is compared only within the edit, against the record that will be written.
Status TurtleBeachMouse::setLightIdle(int seconds, std::optional<LightEffect::Kind> effect,
                                      std::optional<int> profile) {
    const auto state = lightingState();
    if (!state) return fail(state.error());
    if (!state->idle || !state->idle->accepts(seconds, effect))
        return fail(PeripheralError::invalidValue);
    return change([seconds, effect, profile](Kone::Profile& record) -> Status {
        if (const Status named = koneAirSettings::staleUnless(profile, record); !named)
            return named;
        Kone::Sensor sensor = record.sensor();
        sensor.setIdle(seconds, effect);
        record.setSensor(sensor);
        return ok();
    });
}

// Each key listed has its branch in rewrite(). A key added here without one would end in the
// refusal at that function's end.
Result<std::set<Stored>> TurtleBeachMouse::persistent() {
    return std::set<Stored>{
        Stored::pointer(PointerSetting::dpi),
        Stored::pointer(PointerSetting::stageValues),
        Stored::pointer(PointerSetting::activeStage),
        Stored::pointer(PointerSetting::liftOff),
        Stored::sensor(SensorSetting::angleSnapping),
        Stored::switches(SwitchSetting::debounce),
        Stored::rate,
        Stored::brightness,
        Stored::effect,
        Stored::lightIdle,
        Stored::inputs,
    };
}

// Writes the active record back unchanged. The callback may set a field again through its normal
// setter; if it returns false or the sensor block comes out different, the value cannot be
// reproduced exactly and nothing is sent.
Status TurtleBeachMouse::resend(const std::function<bool(Kone::Sensor&)>& keeps) {
    const auto record = active();
    if (!record) return fail(record.error());
    Kone::Sensor sensor = record->sensor();
    const Kone::Sensor before = sensor;
    if (!keeps(sensor) || sensor != before) return refusedUnsent(PeripheralError::notSupported);
    return write(step(record->number(), record->bytes(), *record));
}

// Writes a setting's present value again without changing it. Each branch first checks that the
// value is one this code can write; a value it cannot is refused before anything is sent.
Status TurtleBeachMouse::rewrite(const Stored& key) {
    using namespace koneAirSettings;
    if (key == Stored::pointer(PointerSetting::dpi) ||
        key == Stored::pointer(PointerSetting::stageValues)) {
        // A failed read is reported as its own error here, before an unknown model can turn it
        // into notSupported.
        if (const auto now = info(); !now) return fail(now.error());
        const Model* known = model();
        if (!known || !known->range.value) return refusedUnsent(PeripheralError::notSupported);
        const DPIRange allowed = *known->range.value;
        return resend([&allowed](Kone::Sensor& sensor) {
            const auto values = sensor.values();
            return sensor.isStaged() && std::ranges::all_of(values, [&allowed](int v) {
                       // Zero passes beside the allowed range because it marks a stage that is
                       // off.
                       return v == 0 || allowed.contains(v);
                   });
        });
    }
    if (key == Stored::pointer(PointerSetting::activeStage))
        return resend([](Kone::Sensor& sensor) { return sensor.isStaged(); });
    if (key == Stored::pointer(PointerSetting::liftOff))
        return resend([](Kone::Sensor& sensor) {
            return liftOffLevel(sensor.bytes[liftOffByte]).has_value();
        });
    if (key == Stored::powerSwitch(PowerSwitch::saving)) {
        const auto state = powerState();
        if (!state) return fail(state.error());
        const auto found = state->switches.find(PowerSwitch::saving);
        if (found == state->switches.end()) return refusedUnsent(PeripheralError::notSupported);
        return save(found->second);
    }
    // Normalises the byte and leaves the verdict to resend(): 0 and 1 stay as they are, while a 2
    // becomes 0, differs from the copy and is refused.
    if (key == Stored::sensor(SensorSetting::angleSnapping))
        return resend([](Kone::Sensor& sensor) {
            sensor.bytes[snappingByte] = sensor.bytes[snappingByte] == 1 ? 1 : 0;
            return true;
        });
    if (key == Stored::switches(SwitchSetting::debounce)) {
        const auto entries = table();
        if (!entries) return fail(entries.error());
        std::vector<Step> steps;
        for (const int slot : used(*entries)) {
            const auto record = stored(slot, *entries);
            if (!record) return fail(record.error());
            // Takes every used slot, as setSwitch() does, but skips none: here the write itself is
            // wanted, even though no value differs.
            steps.push_back(step(slot, record->bytes(), *record));
        }
        return transaction(steps);
    }
    // Codes 0 to 3 are let through; any other rate byte is refused.
    if (key == Stored::rate)
        return resend([](Kone::Sensor& sensor) { return sensor.bytes[rateByte] < 4; });
    if (key == Stored::brightness) {
        const auto record = active();
        if (!record) return fail(record.error());
        if (record->light().bytes[brightnessByte] > 100)
            return refusedUnsent(PeripheralError::notSupported);
        return write(step(record->number(), record->bytes(), *record));
    }
    if (key == Stored::effect) {
        const auto record = active();
        if (!record) return fail(record.error());
        Kone::Light light = record->light();
        const Kone::Light before = light;
        const auto effect = light.effect();
        // Sets the effect just read on both zones again. If that alters a single byte of the light
        // block, the effect does not survive the round trip and the record is not written.
        if (!effect || !light.set(*effect, {0, 1}) || light != before)
            return refusedUnsent(PeripheralError::notSupported);
        return write(step(record->number(), record->bytes(), *record));
    }
    // The idle time and effect go out through the getter and back through the setter; resend()
    // refuses if the bytes come back different.
    if (key == Stored::lightIdle)
        return resend([](Kone::Sensor& sensor) {
            const auto idle = sensor.idle();
            sensor.setIdle(idle.seconds, idle.effect);
            return true;
        });
    // The buttons are not examined: the record goes back byte for byte as it was read.
    if (key == Stored::inputs) {
        const auto record = active();
        if (!record) return fail(record.error());
        return write(step(record->number(), record->bytes(), *record));
    }
    return refusedUnsent(PeripheralError::notSupported);
}

}  // namespace cobaltine::turtlebeach
