// The channel's identity, battery and setting readings. Reads of settings a device may lack are
// probes: a refusal or an unknown command leaves the setting out, any other error ends the
// reading.
#include <algorithm>

#include "peripherals/device/UserMoves.h"
#include "razer_device/Channel.h"
#include "razer_device/TableRange.h"
#include "razer_protocol/ButtonCommands.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/Indicators.h"
#include "razer_protocol/KeyboardCommands.h"
#include "razer_protocol/LiftOffLevels.h"
#include "razer_protocol/PointerCommands.h"
#include "razer_protocol/Power.h"

namespace cobaltine::razer {

namespace {
// The key that tells a keyboard from a mouse: a keyboard answers it with a keystroke.
constexpr std::uint8_t probeKey = 31;
// How often a DPI off the active stage is read again before it is taken as what the mouse runs.
constexpr int rereadsOfDPI = 2;
}  // namespace

bool Channel::isActiveStageDPI(const DPIStages& stages, const std::vector<int>& dpi) {
    return std::ranges::any_of(stages.stages, [&](const DPIStages::Stage& stage) {
        return stage.id == stages.activeID && dpi.size() >= 2 && stage.dpi == dpi[0] &&
               stage.vertical.value_or(stage.dpi) == dpi[1];
    });
}

Result<PeripheralIdentity> Channel::identify() {
    const auto firmware = send(commands::firmware());
    if (!firmware) {
        // A receiver answers for a mouse that is asleep with 0x04: not a dead device.
        if (firmware.error() == PeripheralError::timeout && isRelayed_ && isUnanswered_)
            return fail(PeripheralError::asleep);
        return fail(firmware.error());
    }
    std::optional<std::string> serial;
    if (auto read = send(commands::serialNumber())) {
        if (!read->empty()) serial = std::move(*read);
    } else if (!isRefusal(read.error())) {
        return fail(read.error());
    }
    const auto keyboard = detectKeyboard();
    if (!keyboard) return fail(keyboard.error());

    PeripheralIdentity identity{
        .name = name_ ? std::optional(PeripheralIdentity::modelName(*name_, {std::string(brand)}))
                      : std::nullopt,
        .connection = model_ ? std::optional(model_->connection) : std::nullopt,
        .firmware = firmware->description(),
        .serialNumber = serial,
        .kind = *keyboard ? PeripheralKind::keyboard : PeripheralKind::mouse,
        .isRecognized = model_.has_value(),
        .product = std::nullopt,
        .unit = std::nullopt,
    };
    if (productID_) {
        identity.product = ProductID{vendorID, *productID_};
        identity.unit = UnitKey(vendorID, *productID_, serial);
    }
    return identity;
}

Result<std::optional<BatteryStatus>> Channel::battery() {
    const auto percent = probe(commands::batteryPercent());
    if (!percent) return fail(percent.error());
    if (!*percent) return std::nullopt;
    const auto charging = probe(commands::isCharging());
    if (!charging) return fail(charging.error());
    return std::optional(BatteryStatus{**percent, *charging});
}

Result<bool> Channel::detectKeyboard() {
    if (isKeyboard_) return true;
    const auto buttons = probe(commands::buttonIDs());
    if (!buttons) return fail(buttons.error());
    if (*buttons) return false;
    const auto layout = probe(commands::keyboardLayout());
    if (!layout) return fail(layout.error());
    if (!*layout) return false;
    const auto action = probe(commands::key(probeKey, store_));
    if (!action) return fail(action.error());
    if (*action && ((*action)->kind() == ButtonAction::Case::key ||
                    (*action)->kind() == ButtonAction::Case::chord))
        isKeyboard_ = true;
    return isKeyboard_;
}

Result<bool> Channel::isISOKeyboard() {
    const auto layout = probe(commands::keyboardLayout());
    if (!layout) return fail(layout.error());
    return *layout && !ansiLayouts.contains(**layout);
}

Result<std::optional<RateState>> Channel::rateState() {
    auto rate = probe(commands::pollingRate(PollingKind::classic));
    if (!rate) return fail(rate.error());
    if (!*rate) {
        rate = probe(commands::pollingRate(PollingKind::highFrequency));
        if (!rate) return fail(rate.error());
    }
    if (!*rate) {
        pollingKind_.reset();
        return std::nullopt;
    }
    pollingKind_ = razer::pollingKind(**rate);
    return std::optional(RateState{std::move(**rate), true});
}

Result<std::optional<std::uint8_t>> Channel::probeActiveProfile() {
    auto active = probe(commands::activeProfile());
    if (active && *active) store_ = **active;
    return active;
}

Result<PointerSettings> Channel::pointerSettings() {
    // The running profile first, which the DPI and stage reads address: a profile picked on the
    // device since the last read is read as itself, never under another's number.
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    auto dpi = probe(commands::dpi());
    if (!dpi) return fail(dpi.error());
    auto stages = probe(commands::dpiStages());
    if (!stages) return fail(stages.error());
    // A stage picked on the mouse between the two reads leaves the DPI of one stage beside the
    // stages of the next. Where the DPI is not the active stage's, it is read once more; where it
    // moved, the stages are read again after it, and the move is the user's.
    for (int again = 0;
         again < rereadsOfDPI && *dpi && *stages && !isActiveStageDPI(**stages, **dpi); ++again) {
        auto now = probe(commands::dpi());
        if (!now) return fail(now.error());
        if (*now == *dpi) break;
        // Nothing was written between the reads: the user's move, noted for a probe under way.
        UserMoves::note();
        dpi = std::move(now);
        stages = probe(commands::dpiStages());
        if (!stages) return fail(stages.error());
    }

    const std::optional<int> horizontal = *dpi ? std::optional((**dpi)[0]) : std::nullopt;
    PointerSettings settings(horizontal, std::nullopt, std::nullopt);
    if (*stages) {
        if (*active) (*stages)->profile = **active;
        settings.stages = std::move(**stages);
    }
    if (*dpi && (**dpi)[1] != (**dpi)[0]) settings.vertical = (**dpi)[1];
    settings.hasIndependentAxes = true;
    settings.stageCount = ClosedRange{1, static_cast<int>(DPIStageRules::maximumCount)};
    settings.stageSlots =
        std::vector<std::uint8_t>(DPIStageRules::slots.begin(), DPIStageRules::slots.end());

    const auto liftOff = probe(commands::liftOff());
    if (!liftOff) return fail(liftOff.error());
    if (*liftOff)
        settings.liftOff =
            LiftOffState{**liftOff, {LiftOffLevels::heights.begin(), LiftOffLevels::heights.end()}};

    if (*dpi) settings.editable.insert(PointerSetting::dpi);
    if (settings.stages) {
        settings.editable.insert(PointerSetting::stageValues);
        settings.editable.insert(PointerSetting::activeStage);
    }
    if (settings.liftOff) settings.editable.insert(PointerSetting::liftOff);
    settings.applyRange(std::nullopt, tableRange(settings, model_));

    editable_ = settings.editable;
    pointer_ = settings;
    return settings;
}

Result<PowerState> Channel::powerState() {
    const auto idle = probe(commands::idleSeconds());
    if (!idle) return fail(idle.error());
    const auto lowBattery = probe(commands::lowBatteryPercent());
    if (!lowBattery) return fail(lowBattery.error());

    const auto& offered = Power::options();
    auto options = [&offered](PowerSetting setting) {
        const auto found = offered.find(setting);
        return found == offered.end() ? std::vector<int>{} : found->second;
    };
    PowerState state;
    if (*idle)
        state.settings.emplace(PowerSetting::idle, Adjustable(**idle, options(PowerSetting::idle),
                                                              Adjustable::Unit::seconds));
    if (*lowBattery)
        state.settings.emplace(
            PowerSetting::lowBattery,
            Adjustable(**lowBattery, options(PowerSetting::lowBattery), Adjustable::Unit::percent));
    return state;
}

Result<WheelState> Channel::wheelState() {
    WheelState state;
    for (WheelSetting setting : allCases<WheelSetting>()) {
        const auto isOn = probe(commands::wheel(setting));
        if (!isOn) return fail(isOn.error());
        if (*isOn) state.toggles.emplace(setting, **isOn);
    }
    return state;
}

Result<IndicatorState> Channel::indicatorState() {
    const auto modes = probe(commands::indicators());
    if (!modes) return fail(modes.error());
    return IndicatorState{
        .modes = modes->value_or(std::vector<IndicatorMode>{}),
        .options = {Indicators::modes.begin(), Indicators::modes.end()},
    };
}

Status Channel::requireDiscovered(const std::vector<LightingZone>& zones) const {
    if (zones.empty() || !lightingZones_) return fail(PeripheralError::invalidValue);
    for (const LightingZone& zone : zones)
        if (std::ranges::find(*lightingZones_, zone) == lightingZones_->end())
            return fail(PeripheralError::invalidValue);
    return ok();
}

}  // namespace cobaltine::razer
