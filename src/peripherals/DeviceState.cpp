/*
 * Works out from a device's optional parts which capabilities it has, which sections to show and
 * which ways out of a journal to offer. The section list builds on the capability set and adds a
 * stricter rule for inputs. All methods are const and compute their answer afresh on each call.
 */
#include "peripherals/DeviceState.h"

#include <algorithm>

namespace cobaltine {

std::set<Capability> DeviceState::present() const {
    std::set<Capability> result;
    const auto add = [&](bool has, Capability c) {
        if (has) result.insert(c);
    };
    // The pointer must also be non-empty; for the other parts, having a value is enough.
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

std::vector<DeviceSection> DeviceState::sections() const {
    std::set<Capability> shown = present();
    // Unreadable capabilities count too, so their section stays listed even when the state holds
    // no value for them.
    shown.insert(unreadable.begin(), unreadable.end());
    // Having inputs is not enough for their section: with an empty slot list, no profiles and
    // neither capability unreadable, it is left out.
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
    // Tested first, so an unreadable journal decides even when one is also pending; the failure is
    // then passed on only for the pending one.
    if (has(DeviceNote::journalUnreadable))
        return {pending, true, pending ? failure : std::nullopt, false};
    // Setting a pending journal aside is offered only once recovering it has failed.
    if (pending) return {true, failure.has_value(), failure, false};
    return {false, false, std::nullopt, true};
}

bool DeviceState::isUnconfirmed(const DeviceState& reading, bool afterWrite) const {
    // A differing reading matters only after a write; otherwise the result is false whatever was
    // read.
    return afterWrite && reading != *this;
}

}  // namespace cobaltine
