// The power, sensor and switch settings of CorsairPeripheral, and the values a device keeps to
// itself in device mode.
#include <algorithm>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace corsairsettings {

// The first one or two data bytes as a little-endian number; 0 for none.
int shortValue(ByteView data) {
    // Two bytes reach 65535 at most, so the narrowing from the wider number to int loses nothing.
    return static_cast<int>(Bragi::number(data, 2));
}

}  // namespace corsairsettings

// Drives both directions: powerState reads each switch through the property of its toggle, and
// setPower looks up the toggle to write. A switch without a row here is neither reported nor
// accepted.
const std::map<PowerSwitch, Bragi::Toggle>& CorsairPeripheral::powerSwitches() {
    static const std::map<PowerSwitch, Bragi::Toggle> built{
        {PowerSwitch::saving, Bragi::Toggle::saving},
        {PowerSwitch::motionSaving, Bragi::Toggle::motionSaving},
    };
    return built;
}

// sensorState walks this table, so a setting without a row never reaches the state, and setSensor
// then refuses it as invalid.
const std::map<SensorSetting, Bragi::Property>& CorsairPeripheral::sensorProperties() {
    static const std::map<SensorSetting, Bragi::Property> built{
        {SensorSetting::angleSnapping, Bragi::Property::angleSnapping},
        {SensorSetting::angle, Bragi::Property::angle},
        {SensorSetting::surface, Bragi::Property::surface},
        {SensorSetting::motionSync, Bragi::Property::motionSync},
        {SensorSetting::rippleControl, Bragi::Property::rippleControl},
    };
    return built;
}

// Only the on/off settings have a row. Angle and surface carry a number and are written by their
// own changes in setSensor.
const std::map<SensorSetting, Bragi::Toggle>& CorsairPeripheral::sensorToggles() {
    static const std::map<SensorSetting, Bragi::Toggle> built{
        {SensorSetting::angleSnapping, Bragi::Toggle::angleSnapping},
        {SensorSetting::motionSync, Bragi::Toggle::motionSync},
        {SensorSetting::rippleControl, Bragi::Toggle::rippleControl},
    };
    return built;
}

// A setting without a row is treated by sensorState as a switch with the range 0 to 1. setSensor
// repeats these same limits as literals, so the two must change together.
const std::map<SensorSetting, ClosedRange>& CorsairPeripheral::sensorRanges() {
    static const std::map<SensorSetting, ClosedRange> built{
        {SensorSetting::angle, ClosedRange{0, 90}},
        {SensorSetting::surface, ClosedRange{0, 5}},
    };
    return built;
}

// Decides for the rest of the file whether settings may be edited. model() has to succeed first,
// because product_ is dereferenced straight after it; an empty product gives false without asking
// the device for its mode.
Result<bool> CorsairPeripheral::isDeviceMode() {
    auto known = model();
    if (!known) return fail(known.error());
    if (!*product_) return false;
    auto mode = link_->number(Bragi::Property::mode, Bragi::Target::peripheral, 1);
    if (!mode) return fail(mode.error());
    // A device that gives no mode value counts as not being in device mode, just like one that
    // answers anything but 1.
    return *mode && **mode == 1;
}

// Reads the hosted values once and keeps them in hosted_. An empty result is no error: it means
// the device is not in device mode, its framing is not classic, or the link handed back nothing.
Result<std::optional<CorsairPeripheral::Hosted>> CorsairPeripheral::kept() {
    auto editable = isDeviceMode();
    if (!editable) return fail(editable.error());
    if (!*editable) return std::optional<Hosted>{};
    auto wired = link_->isWired();
    if (!wired) return fail(wired.error());
    auto framing = link_->spoken(*wired ? 0 : 1);
    if (!framing) return fail(framing.error());
    if (*framing != Bragi::Framing::classic) return std::optional<Hosted>{};
    // Tested after the mode and framing checks, so values read earlier are not handed out once the
    // device has left device mode. From the first full read on, the same copy is returned without
    // asking the device again.
    if (hosted_) return hosted_;
    // The first failing read abandons the whole set, so hosted_ never holds part of one. A
    // property that answers without a value is simply left out of the map, which the overload
    // below reports as empty.
    auto read = link_->hosted<Hosted>([](BragiLink::Hosted& access) -> Result<Hosted> {
        Hosted found;
        for (const auto property : hostRead()) {
            auto value = access.read(property);
            if (!value) return fail(value.error());
            if (*value) found.values.emplace(property, std::move(**value));
        }
        auto effect = access.contents(BragiLink::firstOwnFile);
        if (!effect) return fail(effect.error());
        found.effect = std::move(*effect);
        return found;
    });
    if (!read) return fail(read.error());
    if (!*read) return std::optional<Hosted>{};
    hosted_ = std::move(**read);
    return hosted_;
}

// Asks the device directly and turns to the hosted values only when it answers notSupported; other
// errors go to the caller. Direct and hosted bytes are decoded with the same width, so callers
// cannot tell the source apart.
Result<std::optional<std::uint64_t>> CorsairPeripheral::kept(Bragi::Property property, int width) {
    auto settled = link_->settle(Bragi::Target::peripheral);
    if (!settled) return fail(settled.error());
    auto answer = link_->send(Bragi::Request::read(property, Bragi::Target::peripheral));
    if (answer) return std::optional(Bragi::number(*answer, width));
    if (answer.error() != PeripheralError::notSupported) return fail(answer.error());
    auto values = kept();
    if (!values) return fail(values.error());
    if (!*values) return std::optional<std::uint64_t>{};
    const auto found = (*values)->values.find(property);
    if (found == (*values)->values.end()) return std::optional<std::uint64_t>{};
    return std::optional(Bragi::number(found->second, width));
}

// Builds the state that the setters below check against, so what is left out or not marked
// editable here cannot be set there. Values are still reported outside device mode, only without
// choices.
Result<PowerState> CorsairPeripheral::powerState() {
    auto editable = isDeviceMode();
    if (!editable) return fail(editable.error());
    PowerState state;
    const auto peripheral = Bragi::Target::peripheral;
    auto saving = link_->number(Bragi::Property::saving, peripheral, 1);
    if (!saving) return fail(saving.error());
    const bool isSaving = *saving && **saving == 1;
    // The device has two idle times, one for when saving is on and one for when it is not. The one
    // in force is shown, and setPower makes the same choice when writing.
    auto idle = kept(isSaving ? Bragi::Property::savingSleep : Bragi::Property::sleep, 4);
    if (!idle) return fail(idle.error());
    if (*idle) {
        // Milliseconds become whole seconds, rounded down: 90500 gives 90 and 999 gives 0. The cap
        // of 1073741824 is applied before the cast, so the result fits an int.
        const int seconds = static_cast<int>(std::min<std::uint64_t>(**idle / 1000, 1U << 30));
        // The current time is an option even when it is not among idleChoices; outside device mode
        // it is the only one.
        std::vector<int> options{seconds};
        if (*editable) options.insert(options.end(), idleChoices.begin(), idleChoices.end());
        // The current time may also be one of idleChoices. Sorting puts the two equal entries side
        // by side, which unique needs in order to drop one.
        std::ranges::sort(options);
        options.erase(std::ranges::unique(options).begin(), options.end());
        state.settings.emplace(PowerSetting::idle,
                               Adjustable(seconds, options, Adjustable::Unit::seconds));
        // Asked only once an idle time was found, so a device without one never gets idle as a
        // switchable setting and setPowerActive refuses it.
        auto enabled = kept(Bragi::Property::sleepEnabled, 1);
        if (!enabled) return fail(enabled.error());
        if (*enabled) {
            state.active[PowerSetting::idle] = **enabled == 1;
            if (*editable) state.switchable.insert(PowerSetting::idle);
        }
    }
    for (const auto& [powerSwitch, toggle] : powerSwitches()) {
        auto value = link_->number(Bragi::property(toggle), peripheral, 1);
        if (!value) return fail(value.error());
        if (!*value) continue;
        state.switches[powerSwitch] = **value == 1;
        if (*editable) state.editableSwitches.insert(powerSwitch);
    }
    return state;
}

// Validates the time against a fresh powerState before checking the product, so a refused value
// never gets as far as a write.
Status CorsairPeripheral::setPower(PowerSetting setting, int seconds) {
    if (setting != PowerSetting::idle) return fail(PeripheralError::notSupported);
    auto state = powerState();
    if (!state) return fail(state.error());
    const auto idle = state->settings.find(PowerSetting::idle);
    if (idle == state->settings.end() || !idle->second.accepts(seconds))
        return fail(PeripheralError::invalidValue);
    auto checked = checkProduct();
    if (!checked) return fail(checked.error());
    if (!*checked) return fail(PeripheralError::notSupported);
    const auto milliseconds = static_cast<std::uint32_t>(seconds) * 1000U;
    // Read again to pick the property that powerState showed: with saving on, 300 seconds is
    // written as a savingSleep of 300000 milliseconds, otherwise as a sleep of the same length.
    auto saving = link_->number(Bragi::Property::saving, Bragi::Target::peripheral, 1);
    if (!saving) return fail(saving.error());
    return apply({*saving && **saving == 1 ? Bragi::Change::savingSleep(milliseconds)
                                           : Bragi::Change::sleep(milliseconds)});
}

Status CorsairPeripheral::setPowerActive(PowerSetting setting, bool isActive) {
    auto state = powerState();
    if (!state) return fail(state.error());
    // Only idle is ever put into switchable, and only in device mode, so other settings and locked
    // devices both end here.
    if (!state->switchable.contains(setting)) return fail(PeripheralError::invalidValue);
    return apply({Bragi::Change::toggle(Bragi::Toggle::sleepEnabled, isActive)});
}

Status CorsairPeripheral::setPower(PowerSwitch powerSwitch, bool isOn) {
    // An unknown switch is turned away by the table before the device is read.
    const auto row = powerSwitches().find(powerSwitch);
    if (row == powerSwitches().end()) return fail(PeripheralError::invalidValue);
    auto state = powerState();
    if (!state) return fail(state.error());
    if (!state->editableSwitches.contains(powerSwitch)) return fail(PeripheralError::invalidValue);
    return apply({Bragi::Change::toggle(row->second, isOn)});
}

// Settings the device does not answer are left out; the others are reported with the choices that
// setSensor will later accept.
Result<SensorState> CorsairPeripheral::sensorState() {
    auto editable = isDeviceMode();
    if (!editable) return fail(editable.error());
    const auto peripheral = Bragi::Target::peripheral;
    auto surfaceMode = link_->number(Bragi::Property::surfaceMode, peripheral, 2);
    if (!surfaceMode) return fail(surfaceMode.error());
    SensorState state;
    for (const auto& [setting, property] : sensorProperties()) {
        auto answer = link_->number(property, peripheral, 2);
        if (!answer) return fail(answer.error());
        if (!*answer) continue;
        const int value = static_cast<int>(**answer);
        const auto ranged = sensorRanges().find(setting);
        const ClosedRange range =
            ranged == sensorRanges().end() ? ClosedRange{0, 1} : ranged->second;
        // A value outside its range is still shown but locked. An angle of 120, for example,
        // becomes a setting whose single option is 120.
        const bool isEditable = *editable && range.contains(value);
        if (setting == SensorSetting::angle) {
            state.settings.emplace(
                setting,
                isEditable ? Adjustable(value, range, 1, Adjustable::Unit::degrees)
                           : Adjustable(value, std::vector<int>{value}, Adjustable::Unit::degrees));
        } else if (setting == SensorSetting::surface) {
            // The six levels are offered only while the surface mode reads 1; in other modes, or
            // without an answer, the current level stands alone.
            const bool isChoice = isEditable && *surfaceMode && **surfaceMode == 1;
            state.settings.emplace(setting, Adjustable(value,
                                                       isChoice ? std::vector<int>{0, 1, 2, 3, 4, 5}
                                                                : std::vector<int>{value},
                                                       Adjustable::Unit::level, 0));
        } else {
            // Nonzero shows as on, yet a value such as 2 lies outside 0 to 1 and so cannot be
            // edited.
            state.settings.emplace(setting, Adjustable::toggle(value != 0, isEditable));
        }
    }
    return state;
}

Status CorsairPeripheral::setSensor(SensorSetting setting, int value) {
    auto state = sensorState();
    if (!state) return fail(state.error());
    const auto found = state->settings.find(setting);
    if (found == state->settings.end()) return fail(PeripheralError::invalidValue);
    const ClosedRange bounds = found->second.bounds();
    // Bounds that span a single value mark a locked setting, which is refused even when the value
    // asked for is the current one.
    if (bounds.lower >= bounds.upper || !found->second.accepts(value))
        return fail(PeripheralError::invalidValue);
    // A negative value would wrap to a large number here, so the cases that use it check their
    // limits before passing it on.
    const auto bounded = Bragi::Bounded{static_cast<std::uint32_t>(value)};
    switch (setting) {
        case SensorSetting::angle:
            if (value < 0 || value > 90) return fail(PeripheralError::invalidValue);
            return apply({Bragi::Change::angle(bounded)});
        case SensorSetting::surface:
            if (value < 0 || value > 5) return fail(PeripheralError::invalidValue);
            return apply({Bragi::Change::surface(bounded)});
        default: {
            const auto toggle = sensorToggles().find(setting);
            if (toggle == sensorToggles().end()) return fail(PeripheralError::invalidValue);
            return apply({Bragi::Change::toggle(toggle->second, value == 1)});
        }
    }
}

// Without a lock value the state is empty and the mode is not asked for, so setSwitch finds no
// setting and refuses.
Result<SwitchState> CorsairPeripheral::switchState() {
    auto lock = link_->number(Bragi::Property::winLock, Bragi::Target::peripheral, 1);
    if (!lock) return fail(lock.error());
    if (!*lock) return SwitchState{};
    auto editable = isDeviceMode();
    if (!editable) return fail(editable.error());
    SwitchState state;
    state.settings.emplace(SwitchSetting::winLock, Adjustable::toggle(**lock == 1, *editable));
    return state;
}

Status CorsairPeripheral::setSwitch(SwitchSetting setting, int value) {
    auto state = switchState();
    if (!state) return fail(state.error());
    const auto found = state->settings.find(setting);
    if (found == state->settings.end() || !found->second.isEditable() ||
        !found->second.accepts(value))
        return fail(PeripheralError::invalidValue);
    // A value already in place succeeds without a write. This comes after the editable check, so a
    // locked switch is refused even for its current value.
    if (found->second.value == value) return ok();
    return apply({Bragi::Change::toggle(Bragi::Toggle::winLock, value == 1)});
}

}  // namespace cobaltine::corsair
