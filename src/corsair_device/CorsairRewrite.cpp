// The probing writes of CorsairPeripheral: the settings kept in on-board profiles and the ones
// whose write restarts the device, and the rewrite of one setting's current value. Every
// property rewrite goes through `resend`, which writes nothing unless each change carries exactly
// the value the device holds now, so a probe never changes a setting. A refusal before any write
// says so (refusedUnsent): a probe stopped there has nothing to put back.
#include <algorithm>
#include <limits>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/BragiEffect.h"
#include "peripherals/device/UserMoves.h"

namespace cobaltine::corsair {

namespace corsair_rewrite {

constexpr int lowestWrittenDPI = 100;
constexpr int highestWrittenDPI = 42000;
// The largest snapping angle and surface number a rewrite writes back.
constexpr std::uint64_t angleLimit = 91;
constexpr std::uint64_t surfaceLimit = 6;
constexpr int defaultStep = 10;

bool isWrittenDPI(int dpi) {
    return dpi >= lowestWrittenDPI && dpi <= highestWrittenDPI;
}

// Whether the change writes what the device's own buttons pick: the running profile or a stage.
bool isPickedOnDevice(const Bragi::Change& change) {
    using Case = Bragi::Change::Case;
    return change.which() == Case::activeProfile || change.which() == Case::activeStage ||
           change.which() == Case::profileStage;
}

// The framing the device speaks at the connection's address (0 on the cable, 1 behind a
// receiver).
Result<Bragi::Framing> framingOf(BragiLink& link) {
    auto wired = link.isWired();
    if (!wired) return fail(wired.error());
    return link.spoken(*wired ? 0 : 1);
}

}  // namespace corsair_rewrite

Result<std::set<Stored>> CorsairPeripheral::persistent() {
    auto active = link_->number(Bragi::Property::activeProfile, Bragi::Target::peripheral, 1);
    if (!active) return fail(active.error());
    if (!*active) return std::set<Stored>{};
    return std::set<Stored>{Stored::pointer(PointerSetting::stageValues),
                            Stored::pointer(PointerSetting::stageColors),
                            Stored::pointer(PointerSetting::hold),
                            Stored::effect,
                            Stored::inputs,
                            Stored::actuation,
                            Stored::rapidTrigger,
                            Stored::continuousRapidTrigger};
}

Result<std::set<Stored>> CorsairPeripheral::restarting() {
    auto state = rateState();
    if (!state) return fail(state.error());
    if (*state && (*state)->isEditable) return std::set<Stored>{Stored::rate};
    return std::set<Stored>{};
}

Result<std::optional<Bytes>> CorsairPeripheral::raw(const Bragi::Change& change) {
    const Bragi::Target target = change.target();
    auto answer = [&]() -> Result<Bytes> {
        if (auto settled = link_->settle(target); !settled) return fail(settled.error());
        return link_->send(Bragi::Request::read(change.property(), target));
    }();
    if (answer) return std::optional(std::move(*answer));
    if (answer.error() != PeripheralError::notSupported) return fail(answer.error());
    auto hosted = kept();
    if (!hosted) return fail(hosted.error());
    if (!*hosted) return std::optional<Bytes>{};
    const auto found = (*hosted)->values.find(change.property());
    if (found == (*hosted)->values.end()) return std::optional<Bytes>{};
    return std::optional(found->second);
}

Status CorsairPeripheral::resend(const std::vector<std::optional<Bragi::Change>>& changes) {
    std::vector<Bragi::Change> written;
    for (const auto& change : changes) {
        if (!change) return refusedUnsent(PeripheralError::notSupported);
        auto held = raw(*change);
        if (!held) return fail(held.error());
        const Bytes value = change->value();
        if (!*held || (*held)->size() < value.size() ||
            !std::equal(value.begin(), value.end(), (*held)->begin())) {
            // A running profile or stage, read just before as a plain number, that reads
            // otherwise now was picked on the device meanwhile: nothing learnt of the setting.
            return refusedUnsent(*held && corsair_rewrite::isPickedOnDevice(*change)
                                     ? PeripheralError::stale
                                     : PeripheralError::notSupported);
        }
        written.push_back(*change);
    }
    // The reads of the product and the mode, and the host control the write takes, come between
    // the reads above and the write: the device is read again after them (`stale`, nothing
    // written, where the user moved a value meanwhile).
    const Status applied = apply(written, BragiLink::Resending::yes);
    if (!applied && applied.error() == PeripheralError::stale)
        return refusedUnsent(PeripheralError::stale);
    // The running profile or stage, written back as it read, reads back otherwise: the firmware
    // had nothing to refuse, so it was picked on the device just after the write (perhaps
    // picked back before the probe's next read). The user's move.
    if (!applied && applied.error() == PeripheralError::unverified &&
        std::all_of(written.begin(), written.end(), corsair_rewrite::isPickedOnDevice))
        UserMoves::note();
    return applied;
}

Result<std::optional<Bragi::Change>> CorsairPeripheral::toggle(std::optional<Bragi::Toggle> which) {
    if (!which) return std::optional<Bragi::Change>{};
    auto value = kept(Bragi::property(*which), 1);
    if (!value) return fail(value.error());
    if (!*value) return std::optional<Bragi::Change>{};
    return std::optional(Bragi::Change::toggle(*which, **value == 1));
}

Status CorsairPeripheral::rewriteHardwareEffect() {
    auto hosted = kept();
    if (!hosted) return fail(hosted.error());
    if (!*hosted || (*hosted)->effect.empty()) return refusedUnsent(PeripheralError::notSupported);
    const Bytes record = (*hosted)->effect;
    // Only a record this program would write itself, byte for byte, is written back.
    const auto effect = BragiEffect::effect(record);
    if (!effect || BragiEffect::bytes(*effect) != record)
        return refusedUnsent(PeripheralError::notSupported);
    return refile(record, [&record](ByteView back) {
        return std::equal(back.begin(), back.end(), record.begin(), record.end());
    });
}

Status CorsairPeripheral::rewrite(const Stored& key) {
    using Case = Stored::Case;
    const Hold hold(*this);
    hosted_.reset();
    const auto peripheral = Bragi::Target::peripheral;
    const auto resendToggle = [this](Bragi::Toggle which) -> Status {
        auto change = toggle(which);
        if (!change) return fail(change.error());
        return resend({*change});
    };
    switch (key.kind()) {
    case Case::pointer:
        return rewrite(*key.setting<PointerSetting>());
    case Case::power: {
        if (key.setting<PowerSetting>() != PowerSetting::idle)
            return refusedUnsent(PeripheralError::notSupported);
        auto saving = link_->number(Bragi::Property::saving, peripheral, 1);
        if (!saving) return fail(saving.error());
        const bool isSaving = *saving && **saving == 1;
        auto value = kept(isSaving ? Bragi::Property::savingSleep : Bragi::Property::sleep, 4);
        if (!value) return fail(value.error());
        if (!*value || **value > std::numeric_limits<std::uint32_t>::max())
            return refusedUnsent(PeripheralError::notSupported);
        const auto milliseconds = static_cast<std::uint32_t>(**value);
        return resend({isSaving ? Bragi::Change::savingSleep(milliseconds)
                                : Bragi::Change::sleep(milliseconds)});
    }
    case Case::powerSwitch: {
        const auto found = powerSwitches().find(*key.setting<PowerSwitch>());
        if (found == powerSwitches().end()) return refusedUnsent(PeripheralError::notSupported);
        return resendToggle(found->second);
    }
    case Case::powerActive:
        if (key.setting<PowerSetting>() != PowerSetting::idle)
            return refusedUnsent(PeripheralError::notSupported);
        return resendToggle(Bragi::Toggle::sleepEnabled);
    case Case::sensor: {
        const SensorSetting setting = *key.setting<SensorSetting>();
        if (const auto found = sensorToggles().find(setting); found != sensorToggles().end())
            return resendToggle(found->second);
        if (setting == SensorSetting::surface) {
            auto mode = link_->number(Bragi::Property::surfaceMode, peripheral, 2);
            if (!mode) return fail(mode.error());
            if (!*mode || **mode != 1) return refusedUnsent(PeripheralError::notSupported);
        }
        const bool isAngle = setting == SensorSetting::angle;
        auto value = link_->number(isAngle ? Bragi::Property::angle : Bragi::Property::surface,
                                   peripheral, 2);
        if (!value) return fail(value.error());
        if (!*value ||
            **value >= (isAngle ? corsair_rewrite::angleLimit : corsair_rewrite::surfaceLimit))
            return refusedUnsent(PeripheralError::notSupported);
        const Bragi::Bounded bounded{static_cast<std::uint32_t>(**value)};
        return resend({isAngle ? Bragi::Change::angle(bounded) : Bragi::Change::surface(bounded)});
    }
    case Case::switches:
        if (key.setting<SwitchSetting>() != SwitchSetting::winLock)
            return refusedUnsent(PeripheralError::notSupported);
        return resendToggle(Bragi::Toggle::winLock);
    case Case::rate: {
        auto state = rateState();
        if (!state) return fail(state.error());
        if (!*state || !(*state)->isEditable) return refusedUnsent(PeripheralError::notSupported);
        auto framing = corsair_rewrite::framingOf(*link_);
        if (!framing) return fail(framing.error());
        // A classic-framing device restarts on a rate change without confirming it.
        if (*framing != Bragi::Framing::sessions)
            return refusedUnsent(PeripheralError::notSupported);
        auto code = link_->number(Bragi::Property::pollingRate, Bragi::Target::receiver, 1);
        if (!code) return fail(code.error());
        const auto rate =
            *code ? Bragi::rateFromRaw(static_cast<std::uint32_t>(**code)) : std::nullopt;
        if (!rate) return refusedUnsent(PeripheralError::notSupported);
        return resend({Bragi::Change::pollingRate(*rate)});
    }
    case Case::brightness: {
        auto tenths = link_->number(Bragi::Property::brightness, peripheral, 2);
        if (!tenths) return fail(tenths.error());
        if (!*tenths) return refusedUnsent(PeripheralError::notSupported);
        auto row = model();
        if (!row) return fail(row.error());
        const int step = *row && (*row)->brightnessStep ? (*row)->brightnessStep->value
                                                        : corsair_rewrite::defaultStep;
        const auto brightness = Bragi::Brightness::make(static_cast<int>(**tenths / 10), step);
        if (!brightness) return refusedUnsent(PeripheralError::notSupported);
        return resend({Bragi::Change::brightness(*brightness)});
    }
    case Case::effect: {
        auto framing = corsair_rewrite::framingOf(*link_);
        if (!framing) return fail(framing.error());
        if (*framing == Bragi::Framing::classic) return rewriteHardwareEffect();
        return refile(lightingListing());
    }
    case Case::inputs: {
        auto own = ownKeys();
        if (!own) return fail(own.error());
        return refile(inputsListing(own->has_value()));
    }
    case Case::activeProfile: {
        auto state = profileState();
        if (!state) return fail(state.error());
        if (!*state) return refusedUnsent(PeripheralError::notSupported);
        const int active = (*state)->active;
        const auto& selectable = (*state)->selectable;
        if (std::find(selectable.begin(), selectable.end(), active) == selectable.end())
            return refusedUnsent(PeripheralError::notSupported);
        auto clicks = keepsLeftClick(active - 1);
        if (!clicks) return fail(clicks.error());
        if (!*clicks) return refusedUnsent(PeripheralError::notSupported);
        forget();
        return resend({Bragi::Change::activeProfile(static_cast<std::uint32_t>(active - 1))});
    }
    case Case::actuation:
        return refile(actuationListing());
    case Case::rapidTrigger:
    case Case::continuousRapidTrigger:
        return refile(triggerListing());
    case Case::wheel:
    case Case::lightIdle:
    case Case::snapTap:
    case Case::indicators:
    case Case::audio:
    case Case::deviceName:
        return refusedUnsent(PeripheralError::notSupported);
    }
    return refusedUnsent(PeripheralError::notSupported);
}

Status CorsairPeripheral::rewrite(PointerSetting setting) {
    auto read = pointer();
    if (!read) return fail(read.error());
    const Pointer& current = *read;
    const auto& stages = current.stages;
    const bool isStored = current.stored.has_value();
    // The hold stage is kept in the running profile's properties file beside the stage colours,
    // and its probe refiles that file: a profile that keeps no hold stage is refiled all the same,
    // so that the verdict does not hang on which profile the user runs.
    const bool isHoldRefiled = setting == PointerSetting::hold && isStored &&
                               current.settings.editable.contains(PointerSetting::stageColors) &&
                               current.settings.range;
    if (!current.settings.editable.contains(setting) && !isHoldRefiled)
        return refusedUnsent(PeripheralError::notSupported);
    switch (setting) {
    case PointerSetting::dpi: {
        const auto dpi = current.settings.dpi;
        if (!stages || isStored || !dpi) return refusedUnsent(PeripheralError::notSupported);
        const auto active = static_cast<std::size_t>(stages->active);
        // A DPI off the running stage's (its hold button held, or another DPI set) is a state of
        // the mouse now: nothing is learnt, and the probe runs again once it has gone.
        if (*dpi != stages->values[active]) return refusedUnsent(PeripheralError::stale);
        if (!corsair_rewrite::isWrittenDPI(*dpi))
            return refusedUnsent(PeripheralError::notSupported);
        if (auto written = resend({Bragi::Change::stage(
                stages->active, Bragi::Sensitivity{static_cast<std::uint32_t>(*dpi)})});
            !written)
            return written;
        auto back = link_->number(Bragi::Property::dpi, Bragi::Target::peripheral, 4);
        if (!back) return fail(back.error());
        if (!*back || **back != static_cast<std::uint64_t>(*dpi))
            return fail(PeripheralError::unverified);
        return ok();
    }
    case PointerSetting::stageValues: {
        if (isStored) return refileProperties();
        if (!stages || !std::all_of(stages->values.begin(), stages->values.end(),
                                    corsair_rewrite::isWrittenDPI))
            return refusedUnsent(PeripheralError::notSupported);
        std::vector<std::optional<Bragi::Change>> changes;
        for (std::size_t n = 0; n < stages->values.size(); ++n)
            changes.emplace_back(Bragi::Change::stage(
                static_cast<Bragi::Stage>(n),
                Bragi::Sensitivity{static_cast<std::uint32_t>(stages->values[n])}));
        changes.emplace_back(Bragi::Change::enabledStages(stages->mask));
        return resend(changes);
    }
    case PointerSetting::activeStage:
        if (!stages) return refusedUnsent(PeripheralError::notSupported);
        if (isStored)
            return resend({Bragi::Change::profileStage(current.stored->index, stages->active)});
        return resend({Bragi::Change::activeStage(stages->active)});
    case PointerSetting::liftOff: {
        auto value = link_->number(Bragi::Property::liftOff, Bragi::Target::peripheral, 1);
        if (!value) return fail(value.error());
        const auto height =
            *value ? Bragi::liftOffFromRaw(static_cast<std::uint32_t>(**value)) : std::nullopt;
        if (!height) return refusedUnsent(PeripheralError::notSupported);
        return resend({Bragi::Change::liftOff(*height)});
    }
    case PointerSetting::stageColors:
    case PointerSetting::hold:
        if (!isStored) return refusedUnsent(PeripheralError::notSupported);
        return refileProperties();
    }
    return refusedUnsent(PeripheralError::notSupported);
}

}  // namespace cobaltine::corsair
