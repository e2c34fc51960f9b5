#pragma once
// DeviceState: everything read from a device at one moment: one optional value per readable
// capability, the capabilities whose reading failed, the notes to show, and how the device
// treats its settings. Filled by the reading operations, compared with earlier states, shown by
// the device panel and consulted by the setting policies.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/device/AnalogKeysState.h"
#include "peripherals/device/AudioState.h"
#include "peripherals/device/Capability.h"
#include "peripherals/device/Declared.h"
#include "peripherals/device/DeviceNote.h"
#include "peripherals/device/DeviceSection.h"
#include "peripherals/device/EditableName.h"
#include "peripherals/device/HostState.h"
#include "peripherals/device/IndicatorState.h"
#include "peripherals/device/LightingState.h"
#include "peripherals/device/Means.h"
#include "peripherals/device/PointerSettings.h"
#include "peripherals/device/PowerState.h"
#include "peripherals/device/ProfileState.h"
#include "peripherals/device/RateState.h"
#include "peripherals/device/SensorState.h"
#include "peripherals/device/Stored.h"
#include "peripherals/device/SwitchState.h"
#include "peripherals/device/WheelState.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/policies/Chosen.h"
#include "peripherals/policies/Findings.h"
#include "peripherals/policies/JournalExits.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {

struct DeviceState {
    std::optional<PointerSettings> pointer;
    std::optional<RateState> rate;
    std::optional<PowerState> power;
    std::optional<WheelState> wheel;
    std::optional<IndicatorState> indicators;
    std::optional<ProfileState> profiles;
    std::optional<LightingState> lighting;
    std::optional<AnalogKeysState> keys;
    std::optional<InputLayout> inputs;
    std::optional<SwitchState> switches;
    std::optional<SensorState> sensor;
    std::optional<AudioState> audio;
    std::optional<EditableName> name;
    std::optional<HostState> hosts;
    // Offered by the device, but the last reading failed.
    std::set<Capability> unreadable;
    // In the order they were added; duplicates are kept.
    std::vector<DeviceNote> notes;
    // Kept in the device's own memory, as the device reports them.
    std::set<Stored> persistent;
    // Writing them restarts the device.
    std::set<Stored> restarting;
    // Not kept by the device; the application re-applies chosen values for these.
    std::set<Stored> transient;
    // Per setting: writing works now, or needs a system permission first.
    std::map<Stored, Means> means;
    // The device can restore its original settings (read only when asked for).
    bool canRestore = false;

    // The capabilities with a value; pointer settings count only with a DPI, stages or lift-off.
    [[nodiscard]] std::set<Capability> present() const;
    // An accessible input layout with at least one slot.
    [[nodiscard]] bool hasAssignableInputs() const;
    // The panel sections to show, in display order.
    [[nodiscard]] std::vector<DeviceSection> sections() const;

    // The settings this state declares, each with whether the device offers a change and
    // whether its values are bounded. Host slots, unreadable capabilities and notes declare none.
    [[nodiscard]] std::map<Stored, Declared> settings() const;
    // One entry per declared setting the user may not change now; the others are free. `version`
    // is the text under which the findings record unprobed settings and side effects.
    [[nodiscard]] std::map<Stored, Lock> locks(const std::optional<Findings>& findings,
                                               std::string_view version) const;
    // Ordinary settings first, then those kept in device memory, then those whose write restarts
    // the device, the active profile last; by name within each rank.
    [[nodiscard]] std::vector<Stored> probingOrder(const std::set<Stored>& keys) const;
    // The active profile first, then by name; the stage values stand for the whole stage set.
    [[nodiscard]] static std::vector<Stored> restoringOrder(const std::set<Stored>& keys);

    // Chosen values (Chosen.cpp).
    // The current value of the setting as the user would choose it; none when the state holds
    // no value for it, and for settings not remembered one value at a time (stages, lighting,
    // assignments, analog keys, indicators).
    [[nodiscard]] std::optional<Chosen> chosen(const Stored& key) const;
    // Puts the value into the state and returns true when the state can hold it for the key
    // (right case, within the setting's range or options); else changes nothing.
    bool show(const Chosen& value, const Stored& key);
    // Of the remembered values (keyed by setting name), those of transient settings that this
    // state shows with another value.
    [[nodiscard]] std::map<Stored, Chosen> unkept(
        const std::map<std::string, Chosen>& remembered) const;

    // Comparing two readings of one device (DeviceStateComparison.cpp).
    // Equal in everything a setting can touch: every capability value but the host slots; the
    // unreadable list, notes, setting sets, means and canRestore are ignored.
    [[nodiscard]] bool hasSameContent(const DeviceState& other) const;
    // The setting has the same value in both states (absent in both counts as the same);
    // `inputs` never differs.
    [[nodiscard]] bool isSame(const Stored& key, const DeviceState& other) const;
    // The settings either state declares whose values differ.
    [[nodiscard]] std::set<Stored> differences(const DeviceState& other) const;
    // On the state read after writing `keys`: the settings that changed without being written.
    // Writing one of the DPI, stage or hold keys counts for all five of them.
    [[nodiscard]] std::set<Stored> unexpected(const DeviceState& old,
                                              const std::vector<Stored>& keys) const;

    // Write journal and read-back (DeviceState.cpp).
    // The ways out of a stuck journal, from the journal notes and the stored recovery failure.
    [[nodiscard]] JournalExits journalExits(std::optional<JournalFailure> failure) const;
    // A read-back after a write that differs from this state leaves the write unconfirmed.
    [[nodiscard]] bool isUnconfirmed(const DeviceState& reading, bool afterWrite) const;

    friend bool operator==(const DeviceState&, const DeviceState&) = default;
};

}  // namespace cobaltine
