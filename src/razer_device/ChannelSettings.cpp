// The channel's setting writes: DPI, stages, lift-off, polling rate, power, wheel switches and
// receiver indicators, and the settings it reports as persistent. Arguments are checked before
// anything is written; every write is read back after a pause and must give what was sent.
#include <algorithm>

#include "peripherals/device/PutBackExpectation.h"
#include "peripherals/device/UserMoves.h"
#include "razer_device/Channel.h"
#include "razer_protocol/DPI.h"
#include "razer_protocol/DPIStageRules.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/Indicators.h"
#include "razer_protocol/LiftOffLevels.h"
#include "razer_protocol/PointerCommands.h"
#include "razer_protocol/PollingSlot.h"
#include "razer_protocol/Power.h"

namespace cobaltine::razer {

namespace {

// The horizontal DPI a DPI store's raw reply carries (the store in its first byte).
int horizontalDPI(const Bytes& reply) { return (reply[1] << 8) | reply[2]; }

}  // namespace

Status Channel::activeProfileStep(std::optional<int> profile) {
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    if (profile && (!*active || **active != *profile)) return fail(PeripheralError::stale);
    return ok();
}

Status Channel::setDPI(int dpi, std::optional<int> vertical) {
    const int y = vertical.value_or(dpi);
    if (!DPI::isValid(dpi) || !DPI::isValid(y)) return fail(PeripheralError::invalidValue);
    std::optional<PointerSettings> settings = pointer_;
    if (!settings) {
        auto read = pointerSettings();
        if (!read) return fail(read.error());
        settings = std::move(*read);
    }
    if (!settings->allows(dpi, y)) return fail(PeripheralError::invalidValue);
    if (auto step = activeProfileStep(std::nullopt); !step) return step;
    // The user's own write goes to the active profile alone.
    if (!PutBackExpectation::expected())
        return write({commands::setDPI(dpi, y)}, commands::dpi(), std::vector<int>{dpi, y});
    // A probe's put-back. A mouse runs its settings in effect (store 0), which an activation
    // loads from the profile: where they hold, once the profile's DPI is put back, the DPI the
    // probe's stages write had left in the profile, the profile was activated on the mouse's own
    // button since (up to the write itself), and the mouse runs the probe's DPI. The DPI put back
    // goes there as well, as the activation would have loaded it without the probe. Another
    // profile than the reading's running now was picked on the mouse: its DPI tells nothing.
    if (const Status profile = requireExpectedProfile(); !profile) return profile;
    const auto held = profileDPI();
    if (!held) return fail(held.error());
    // The profile's DPI moved since the reading to another stage's than the one the reading
    // shows running: a stage picked on the mouse's DPI buttons since (perhaps picked back before
    // the stage's read below). The user's move, noted for the probe; nothing is written over it.
    const DeviceState* reading = PutBackExpectation::expected();
    if (*held && !(*held)->empty() && reading && reading->pointer &&
        reading->pointer->dpi != (**held)[0] && isOtherStagesDPI((**held)[0])) {
        UserMoves::note();
        return fail(PeripheralError::stale);
    }
    // What the settings in effect run before the write, to tell a pick on the mouse during it
    // from what they ran all along; read before the stage's read, which a pick then meets.
    std::optional<Bytes> inEffectBefore;
    if (!isKeyboard_ && *held) {
        const auto value = storeValue(commands::dpi().raw(), 0);
        if (!value) return fail(value.error());
        inEffectBefore = *value;
    }
    if (const Status expected = requireExpectedPointer(); !expected) return expected;
    // The settings in effect ran another stage's DPI than the running one's: a stage picked on the
    // mouse just before their read, perhaps picked back before the stage's read (which then shows
    // it as before), another profile picked away and back around it (its activation loads that
    // profile's DPI there), or a state the mouse was left in. Read once more: moved since, and a
    // DPI no other profile holds, they were the user's stage picks, noted for the probe, and
    // nothing is written over them. Where another profile holds it, no read tells the picks apart,
    // and the put-back goes on as for the profile picked away and back.
    if (inEffectBefore && inEffectBefore->size() >= 3 &&
        isOtherStagesDPI(horizontalDPI(*inEffectBefore))) {
        const auto again = storeValue(commands::dpi().raw(), 0);
        if (!again) return fail(again.error());
        if (*again != inEffectBefore) {
            const auto elsewhere = isOtherProfilesDPI(*inEffectBefore);
            if (!elsewhere) return fail(elsewhere.error());
            if (!*elsewhere) {
                UserMoves::note();
                return fail(PeripheralError::stale);
            }
        }
    }
    if (const Status written =
            write({commands::setDPI(dpi, y)}, commands::dpi(), std::vector<int>{dpi, y});
        !written || !*held || **held == std::vector<int>{dpi, y}) {
        // A stage picked away and back on the mouse around the write leaves it running that
        // stage's DPI: the user's move, noted for the probe.
        if (!written && written.error() == PeripheralError::unverified)
            noteMoveAfterUnverified(std::nullopt, std::vector<int>{dpi, y});
        return written;
    }
    if (isKeyboard_) return ok();
    const auto running = storeValue(commands::dpi().raw(), 0);
    if (!running) return fail(running.error());
    WriteCommand inEffect = commands::setDPI(dpi, y);
    inEffect.arguments.front() = 0;
    inEffect.isStored = false;
    const WriteCommand was = commands::setDPI((**held)[0], (**held)[1]);
    const auto holds = [](const std::optional<Bytes>& value, const WriteCommand& command) {
        return value && value->size() >= command.arguments.size() &&
               std::equal(command.arguments.begin() + 1, command.arguments.end(),
                          value->begin() + 1);
    };
    if (!holds(*running, was)) {
        // The settings in effect moved during the write to the DPI of another stage than the
        // one the put-back's reading shows running: a stage picked on the mouse's DPI buttons,
        // which loads its DPI there (the profile's own write went over the pick). The user's
        // move, noted for the probe.
        const std::optional<Bytes>& shown = *running;
        if (shown && shown != inEffectBefore && shown->size() >= 3 &&
            isOtherStagesDPI(horizontalDPI(*shown)))
            UserMoves::note();
        return ok();
    }
    // Another profile picked on the mouse since the put-back's check of it: the settings in
    // effect are that profile's (their DPI may read as the probed one's by chance), and the DPI
    // put back into the probed profile is none of theirs. The user's move, noted for the probe;
    // read last, just before the write.
    const auto picked = probe(commands::activeProfile());
    if (!picked) return fail(picked.error());
    if (*picked && **picked != store_) {
        UserMoves::note();
        return ok();
    }
    if (auto sent = send(inEffect); !sent) return fail(sent.error());
    pause_(interval);
    const auto loaded = storeValue(commands::dpi().raw(), 0);
    if (!loaded) return fail(loaded.error());
    if (!holds(*loaded, inEffect)) return fail(PeripheralError::unverified);
    return ok();
}

bool Channel::isOtherStagesDPI(int dpi) {
    const DeviceState* expected = PutBackExpectation::expected();
    if (!expected || !expected->pointer || !expected->pointer->stages) return false;
    const DPIStages& shown = *expected->pointer->stages;
    const auto runs = [&](bool isActive) {
        return std::ranges::any_of(shown.stages, [&](const DPIStages::Stage& stage) {
            return (stage.id == shown.activeID) == isActive && stage.dpi == dpi;
        });
    };
    // A DPI the running stage shares with another tells nothing.
    return runs(false) && !runs(true);
}

Result<bool> Channel::isOtherProfilesDPI(const Bytes& value) {
    const auto stored = storedProfiles();
    if (!stored) return fail(stored.error());
    if (!*stored) return false;
    for (const std::uint8_t profile : **stored) {
        if (profile == store_) continue;
        const auto held = storeValue(commands::dpi().raw(), profile);
        if (!held) return fail(held.error());
        if (*held && (*held)->size() == value.size() &&
            std::equal(value.begin() + 1, value.end(), (*held)->begin() + 1))
            return true;
    }
    return false;
}

Result<std::optional<std::vector<int>>> Channel::profileDPI() {
    if (isKeyboard_ || store_ == 0) return std::optional<std::vector<int>>();
    return probe(commands::dpi());
}

Status Channel::requireExpectedProfile() {
    const DeviceState* expected = PutBackExpectation::expected();
    if (!expected || !expected->pointer || !expected->pointer->stages || isKeyboard_) return ok();
    const std::optional<int>& shown = expected->pointer->stages->profile;
    if (!shown || *shown == store_) return ok();
    UserMoves::noteProfile();
    return fail(PeripheralError::stale);
}

Status Channel::requireExpectedPointer() {
    const DeviceState* expected = PutBackExpectation::expected();
    if (!expected || !expected->pointer || !expected->pointer->stages || isKeyboard_) return ok();
    // The stage the mouse runs, which its DPI buttons move (the DPI follows it); a put-back's
    // own writes before this one may have moved the DPI, never the stage.
    // A move seen so is the user's, noted for the probe (UserMoves).
    const DPIStages& shown = *expected->pointer->stages;
    const auto moved = [] {
        UserMoves::note();
        return fail(PeripheralError::stale);
    };
    if (const Status profile = requireExpectedProfile(); !profile) return profile;
    const auto stages = probe(commands::dpiStages());
    if (!stages) return fail(stages.error());
    if (!*stages) return fail(PeripheralError::stale);
    if ((*stages)->activeID != shown.activeID) return moved();
    return ok();
}

Status Channel::setDPIStages(const DPIStages& stages) {
    if (!DPIStageRules::isValid(stages)) return fail(PeripheralError::invalidValue);
    if (!pointer_) {
        if (auto read = pointerSettings(); !read) return fail(read.error());
    }
    if (!pointer_->allows(stages)) return fail(PeripheralError::invalidValue);
    const bool hasColors = std::ranges::any_of(
        stages.stages, [](const DPIStages::Stage& stage) { return stage.color.has_value(); });
    if (hasColors && !(editable_ && editable_->contains(PointerSetting::stageColors)))
        return fail(PeripheralError::invalidValue);
    // Stages read from one profile must not land in another.
    const auto profiles = profileState();
    if (!profiles) return fail(profiles.error());
    if (*profiles && stages.profile && *stages.profile != (*profiles)->active)
        return fail(PeripheralError::stale);
    if (const Status expected = requireExpectedPointer(); !expected) return expected;
    DPIStages sent = stages;
    sent.profile.reset();
    const Status written = write({commands::setDPIStages(sent)}, commands::dpiStages(), sent);
    // A probe's put-back met by a stage picked on the mouse: the user's move, noted.
    if (!written && written.error() == PeripheralError::unverified &&
        PutBackExpectation::expected())
        noteMoveAfterUnverified(sent, std::nullopt);
    return written;
}

Status Channel::setLiftOff(int level) {
    if (level < 0 || level >= LiftOffLevels::count) return fail(PeripheralError::invalidValue);
    if (!editable_) {
        if (auto read = pointerSettings(); !read) return fail(read.error());
    }
    if (!editable_->contains(PointerSetting::liftOff)) return fail(PeripheralError::invalidValue);
    if (auto step = activeProfileStep(std::nullopt); !step) return step;
    return write({commands::setLiftOff(level)}, commands::liftOff(), level);
}

Status Channel::setPollingRate(PollingRate rate) {
    const auto command = commands::setPollingRate(rate);
    if (!command) return fail(PeripheralError::invalidValue);
    const auto current = rateState();
    if (!current) return fail(current.error());
    const PollingKind kind = razer::pollingKind(rate);
    if (!*current || razer::pollingKind((*current)->polling) != kind)
        return fail(PeripheralError::invalidValue);
    // A high-frequency keyboard keeps its rate in the polling slots of its memory and of the
    // active profile, written through the journal.
    if (isKeyboard_ && kind == PollingKind::highFrequency)
        if (const auto code = PollingSlot::code(rate)) return setPolling(*code);
    if (auto step = activeProfileStep(std::nullopt); !step) return step;
    return write({*command}, commands::pollingRate(kind), rate);
}

Status Channel::setPower(PowerSetting setting, int value) {
    const auto& offered = Power::options();
    const auto values = offered.find(setting);
    if (values == offered.end() || std::ranges::find(values->second, value) == values->second.end())
        return fail(PeripheralError::invalidValue);
    if (auto step = activeProfileStep(std::nullopt); !step) return step;
    if (setting == PowerSetting::idle)
        return write({commands::setIdleSeconds(value)}, commands::idleSeconds(), value);
    return write({commands::setLowBatteryPercent(value)}, commands::lowBatteryPercent(), value);
}

Status Channel::setWheel(WheelSetting setting, bool isOn) {
    if (auto step = activeProfileStep(std::nullopt); !step) return step;
    return write({commands::setWheel(setting, isOn)}, commands::wheel(setting), isOn);
}

Status Channel::setIndicators(const std::vector<IndicatorMode>& modes) {
    if (modes.size() != static_cast<std::size_t>(Indicators::count))
        return fail(PeripheralError::invalidValue);
    if (auto step = activeProfileStep(std::nullopt); !step) return step;
    return write({commands::setIndicators(modes)}, commands::indicators(), modes);
}

Result<std::set<Stored>> Channel::persistent() {
    if (!isKeyboard_) return std::set<Stored>{Stored::inputs};
    // The kind decides whether the rate lives in onboard memory; a failed reading leaves it
    // unknown, which counts as a classic keyboard.
    if (!pollingKind_) (void)rateState();
    std::set<Stored> kept{Stored::inputs, Stored::actuation, Stored::rapidTrigger};
    if (pollingKind_ == PollingKind::highFrequency) kept.insert(Stored::rate);
    return kept;
}

}  // namespace cobaltine::razer
