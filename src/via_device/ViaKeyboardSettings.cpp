// The VIA keyboard's two vendor settings: the idle time before it sleeps (the idle power
// setting) and the press and release debounce times (switch settings), each written as a whole
// region through the journal; and the probe that writes a setting's value back.
#include <algorithm>

#include "peripherals/device/PowerOptions.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::via {

namespace {

// Idle times the keyboard keeps are a minute or more.
constexpr int shortestSleep = 60;

}  // namespace

// A keyboard that does not answer the sleep setting has an empty power state, not an error. A
// stored time under a minute counts as an invalid response.
Result<PowerState> ViaKeyboard::powerState() {
    const auto record = sleep();
    if (!record) return fail(record.error());
    if (!*record) return PowerState();
    const int seconds = (*record)->seconds;
    if (seconds < shortestSleep) return fail(PeripheralError::invalidResponse);
    // When no list of options is available, the current time is the only choice offered.
    std::vector<int> options =
        PowerOptions::options(PowerSetting::idle, seconds).value_or(std::vector<int>{seconds});
    // Shorter options are dropped because isSound() would refuse them at the write. The current
    // time has passed the check above, so it is not dropped.
    std::erase_if(options, [](int value) { return value < shortestSleep; });
    return PowerState(
        {{PowerSetting::idle, Adjustable(seconds, std::move(options), Adjustable::Unit::seconds)}});
}

// Checks the value against the offered options, then reads the record again for its kept bytes.
Status ViaKeyboard::setPower(PowerSetting setting, int value) {
    if (setting != PowerSetting::idle) return fail(PeripheralError::notSupported);
    const auto state = powerState();
    if (!state) return fail(state.error());
    const auto idle = state->settings.find(PowerSetting::idle);
    if (idle == state->settings.end() || !idle->second.isEditable() || !idle->second.accepts(value))
        return fail(PeripheralError::invalidValue);
    const auto record = sleep();
    if (!record) return fail(record.error());
    if (!*record) return fail(PeripheralError::invalidValue);
    // Both records come from the same reading and differ only in the seconds. The second tells
    // put() what the change was planned from.
    return put((*record)->bytes(value), sleepRegion, (*record)->bytes((*record)->seconds));
}

Result<SwitchState> ViaKeyboard::switchState() {
    const auto times = debounce();
    if (!times) return fail(times.error());
    if (!*times) return SwitchState();
    const auto [press, release] = **times;
    // These limits match isSound(), so a reading that could not be written back is reported as
    // invalid. Press needs no lower check, as it comes from a single unsigned byte.
    if (press > debounceLimit || release < 1 || release > debounceLimit)
        return fail(PeripheralError::invalidResponse);
    return SwitchState({
        {SwitchSetting::debouncePress,
         Adjustable(press, ClosedRange{0, debounceLimit}, 1, Adjustable::Unit::milliseconds)},
        {SwitchSetting::debounceRelease,
         Adjustable(release, ClosedRange{1, debounceLimit}, 1, Adjustable::Unit::milliseconds)},
    });
}

// Changes one time while keeping the other, since both travel in one record. The keyboard is read
// twice: once to judge the value, once for the bytes to build on.
Status ViaKeyboard::setSwitch(SwitchSetting setting, int value) {
    const auto state = switchState();
    if (!state) return fail(state.error());
    const auto found = state->settings.find(setting);
    if (found == state->settings.end() || !found->second.isEditable() ||
        !found->second.accepts(value))
        return fail(PeripheralError::invalidValue);
    const auto times = debounce();
    if (!times) return fail(times.error());
    if (!*times) return fail(PeripheralError::invalidValue);
    const auto [press, release] = **times;
    const Bytes previous{static_cast<std::uint8_t>(std::clamp(press, 0, 255)),
                         static_cast<std::uint8_t>(std::clamp(release, 0, 255))};
    Bytes wanted = previous;
    // With 5 and 10 stored, setting release to 20 turns {5, 10} into {5, 20}. Index 1 can only
    // mean release here, because the lookup above found the setting among the two in the state.
    wanted[setting == SwitchSetting::debouncePress ? 0 : 1] = static_cast<std::uint8_t>(value);
    return put(wanted, debounceRegion, previous);
}

// Reads a region and writes the same bytes back, so the value stays as it is. Refusals through
// refusedUnsent() happen before any write is attempted; later failures are returned as they are.
Status ViaKeyboard::rewrite(const Stored& key) {
    if (key == Stored::inputs) return rewriteKey();
    std::string_view region;
    if (key == Stored::power(PowerSetting::idle))
        region = sleepRegion;
    else if (key == Stored::switches(SwitchSetting::debouncePress) ||
             key == Stored::switches(SwitchSetting::debounceRelease))
        region = debounceRegion;
    else
        return refusedUnsent(PeripheralError::notSupported);
    const auto bytes = contents(region);
    // A keyboard that does not answer the setting's read has nothing to write back.
    if (!bytes && bytes.error() == PeripheralError::notSupported)
        return refusedUnsent(PeripheralError::notSupported);
    if (!bytes) return fail(bytes.error());
    // The same bytes serve as wanted and previous, so a change made since the reading makes the
    // step stale instead of being overwritten.
    return put(*bytes, region, *bytes);
}

}  // namespace cobaltine::via
