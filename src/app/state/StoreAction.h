#pragma once
// StoreAction: one value for each call a view makes on the device store: the selection, the
// setters of the selected device's settings, profile activation, host actions, the write
// journal's ways out and restoring the originals. View models return these values instead of
// calling the store, so their tests compare values; `perform` hands one to the store.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "peripherals/device/AudioSetting.h"
#include "peripherals/device/DPIStages.h"
#include "peripherals/device/HoldStage.h"
#include "peripherals/device/HostAction.h"
#include "peripherals/device/HostConsequence.h"
#include "peripherals/device/HostID.h"
#include "peripherals/device/IndicatorMode.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightZone.h"
#include "peripherals/device/PollingRate.h"
#include "peripherals/device/PowerSetting.h"
#include "peripherals/device/PowerSwitch.h"
#include "peripherals/device/RapidTrigger.h"
#include "peripherals/device/SensorSetting.h"
#include "peripherals/device/SnapTap.h"
#include "peripherals/device/SwitchSetting.h"
#include "peripherals/device/WheelSetting.h"

namespace cobaltine {

class DeviceStore;

struct StoreAction {
    // The store's selection: a device id, or none.
    struct Select {
        std::optional<std::string> id;
        friend bool operator==(const Select&, const Select&) = default;
    };
    struct SetDPI {
        int dpi = 0;
        std::optional<int> vertical;
        friend bool operator==(const SetDPI&, const SetDPI&) = default;
    };
    struct SetStages {
        DPIStages stages;
        friend bool operator==(const SetStages&, const SetStages&) = default;
    };
    struct SetHoldStage {
        HoldStage hold;
        friend bool operator==(const SetHoldStage&, const SetHoldStage&) = default;
    };
    // The position in the device's list of lift-off heights.
    struct SetLiftOff {
        int level = 0;
        friend bool operator==(const SetLiftOff&, const SetLiftOff&) = default;
    };
    struct SetPollingRate {
        PollingRate rate;
        friend bool operator==(const SetPollingRate&, const SetPollingRate&) = default;
    };
    struct SetWheel {
        WheelSetting setting;
        bool isOn = false;
        friend bool operator==(const SetWheel&, const SetWheel&) = default;
    };
    struct SetSensor {
        SensorSetting setting;
        int value = 0;
        friend bool operator==(const SetSensor&, const SetSensor&) = default;
    };
    struct SetSwitch {
        SwitchSetting setting;
        int value = 0;
        friend bool operator==(const SetSwitch&, const SetSwitch&) = default;
    };
    struct SetPower {
        PowerSetting setting;
        int value = 0;
        friend bool operator==(const SetPower&, const SetPower&) = default;
    };
    // A power setting that may be switched off: none turns it off.
    struct SetPowerTo {
        PowerSetting setting;
        std::optional<int> value;
        friend bool operator==(const SetPowerTo&, const SetPowerTo&) = default;
    };
    struct SetPowerSwitch {
        PowerSwitch power;
        bool isOn = false;
        friend bool operator==(const SetPowerSwitch&, const SetPowerSwitch&) = default;
    };
    struct SetIndicators {
        std::vector<IndicatorMode> modes;
        friend bool operator==(const SetIndicators&, const SetIndicators&) = default;
    };
    // In tenths of a millimetre; no keys: every key.
    struct SetActuation {
        int tenths = 0;
        std::optional<std::vector<int>> keys;
        friend bool operator==(const SetActuation&, const SetActuation&) = default;
    };
    struct SetRapidTrigger {
        RapidTrigger trigger;
        std::optional<std::vector<int>> keys;
        friend bool operator==(const SetRapidTrigger&, const SetRapidTrigger&) = default;
    };
    struct SetContinuousRapidTrigger {
        bool isOn = false;
        friend bool operator==(const SetContinuousRapidTrigger&,
                               const SetContinuousRapidTrigger&) = default;
    };
    struct SetSnapTap {
        SnapTap snapTap;
        friend bool operator==(const SetSnapTap&, const SetSnapTap&) = default;
    };
    struct SetEffect {
        LightEffect effect;
        std::vector<LightZone> zones;
        friend bool operator==(const SetEffect&, const SetEffect&) = default;
    };
    struct SetBrightness {
        int value = 0;
        std::vector<LightZone> zones;
        friend bool operator==(const SetBrightness&, const SetBrightness&) = default;
    };
    struct SetLightIdle {
        int seconds = 0;
        std::optional<LightEffect::Kind> effect;
        friend bool operator==(const SetLightIdle&, const SetLightIdle&) = default;
    };
    struct SetAudio {
        AudioSetting setting;
        int value = 0;
        friend bool operator==(const SetAudio&, const SetAudio&) = default;
    };
    struct SetDeviceName {
        std::string name;
        friend bool operator==(const SetDeviceName&, const SetDeviceName&) = default;
    };
    struct ActivateProfile {
        int profile = 0;
        friend bool operator==(const ActivateProfile&, const ActivateProfile&) = default;
    };
    // The consequence is the one the user saw and accepted.
    struct PerformHost {
        HostAction action;
        HostID host;
        HostConsequence accepted;
        friend bool operator==(const PerformHost&, const PerformHost&) = default;
    };
    struct RecoverJournal {
        friend bool operator==(const RecoverJournal&, const RecoverJournal&) = default;
    };
    struct SetJournalAside {
        friend bool operator==(const SetJournalAside&, const SetJournalAside&) = default;
    };
    struct RestoreOriginal {
        friend bool operator==(const RestoreOriginal&, const RestoreOriginal&) = default;
    };

    using Call = std::variant<Select, SetDPI, SetStages, SetHoldStage, SetLiftOff, SetPollingRate,
                              SetWheel, SetSensor, SetSwitch, SetPower, SetPowerTo, SetPowerSwitch,
                              SetIndicators, SetActuation, SetRapidTrigger,
                              SetContinuousRapidTrigger, SetSnapTap, SetEffect, SetBrightness,
                              SetLightIdle, SetAudio, SetDeviceName, ActivateProfile, PerformHost,
                              RecoverJournal, SetJournalAside, RestoreOriginal>;

    template <class T>
    requires std::constructible_from<Call, T&&> StoreAction(T&& call)
        : call(std::forward<T>(call)) {}  // NOLINT: a call is an action

    // The name of the store call, as "setDPI" or "selection".
    [[nodiscard]] std::string_view name() const;

    Call call;

    friend bool operator==(const StoreAction&, const StoreAction&) = default;
};

// Makes the store call the action stands for. A call the store does not offer yet is logged as
// an error and does nothing.
void perform(DeviceStore& store, const StoreAction& action);

// How tests print an action.
void PrintTo(const StoreAction& action, std::ostream* out);

}  // namespace cobaltine
