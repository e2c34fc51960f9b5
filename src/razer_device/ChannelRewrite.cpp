// Re-applying one setting for probing: the device's current value is written back, and only when
// the write would send exactly the bytes the device reported, its zero padding included (resend's
// re-encoding test), so that probing whether a setting sticks changes nothing. Settings the
// channel cannot re-apply that way are notSupported, after the active profile has been read like
// before every write; so are the stages and the active profile of a mouse whose running DPI
// cannot be read, as their writes may move it unseen, and the active profile where the settings
// in effect differ from it in anything its activation loads. A failure before any write went out
// is refusedUnsent: a stopped probe then has nothing to put back.
#include <algorithm>
#include <utility>

#include "peripherals/device/PutBackExpectation.h"
#include "peripherals/device/UserMoves.h"
#include "razer_device/Channel.h"
#include "razer_device/LightingModel.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/KeyboardCommands.h"
#include "razer_protocol/LightingCommands.h"
#include "razer_protocol/PointerCommands.h"

namespace cobaltine::razer {

namespace {

// A make function for resend that always has a write.
template <class T, class Make>
std::function<std::optional<WriteCommand>(const T&)> always(Make make) {
    return [make = std::move(make)](const T& value) { return std::optional(make(value)); };
}

}  // namespace

Status Channel::rewriteLights(bool effects) {
    const auto levels = shownLevels();
    if (!levels) return fail(levels.error());
    const LightingEffect::Options options = effectOptions();
    std::vector<LightLevel> kept;
    for (const LightLevel& level : *levels)
        if (!effects || (level.effect && composes(options, *level.effect))) kept.push_back(level);
    if (kept.empty()) return fail(PeripheralError::notSupported);
    // Zone by zone; the first failure ends it, zones already handled keep their value.
    for (const LightLevel& level : kept) {
        const LightingZone zone = level.zone;
        const Status written =
            effects ? resend(commands::effect(zone), always<LightingEffect>([zone](const auto& e) {
                                 return commands::setEffect(e, zone);
                             }))
                    : resend(commands::brightness(zone), always<std::uint8_t>([zone](auto v) {
                                 return commands::setBrightness(v, zone);
                             }));
        if (!written) return written;
    }
    return ok();
}

bool Channel::reproduces(const Bytes& raw, const WriteCommand& write, std::size_t readSize) {
    const std::size_t skipped = write.isStored ? 1 : 0;
    const std::size_t count = write.arguments.size();
    if (raw.size() < count) return false;
    const std::size_t shown = std::min(raw.size(), readSize);
    for (std::size_t i = skipped; i < count; ++i)
        if (raw[i] != write.arguments[i]) return false;
    for (std::size_t i = count; i < shown; ++i)
        if (raw[i] != 0) return false;
    return true;
}

Status Channel::requireUnmoved(const std::optional<DPIStages>& stages,
                               const std::optional<std::vector<int>>& dpi) {
    if (!rewriteShown_) return ok();
    const PointerSettings& shown = *rewriteShown_;
    const bool isProfileMoved =
        shown.stages && shown.stages->profile && *shown.stages->profile != store_;
    const bool isStageMoved = stages && shown.stages && stages->activeID != shown.stages->activeID;
    const bool isDPIMoved =
        dpi && shown.dpi && dpi->size() >= 2 &&
        ((*dpi)[0] != *shown.dpi || (*dpi)[1] != shown.vertical.value_or(*shown.dpi));
    if (!isProfileMoved && !isStageMoved && !isDPIMoved) return ok();
    UserMoves::note();
    return refusedUnsent(PeripheralError::stale);
}

void Channel::noteMoveAfterUnverified(const std::optional<DPIStages>& sent,
                                      const std::optional<std::vector<int>>& dpi) {
    const auto stages = probe(commands::dpiStages());
    if (!stages || !*stages) return;
    // Another stage than the one the probe's last reading showed (the put-back's, or the one
    // before the rewrite) runs: picked on the mouse, whatever the DPI read after it shows.
    const PointerSettings* shown = rewriteShown_ ? &*rewriteShown_ : nullptr;
    if (const DeviceState* expected = PutBackExpectation::expected(); expected && expected->pointer)
        shown = &*expected->pointer;
    if (shown && shown->stages && shown->stages->activeID != (*stages)->activeID) {
        UserMoves::note();
        return;
    }
    if (sent) {
        DPIStages picked = *sent;
        picked.activeID = (*stages)->activeID;
        if (**stages == picked) UserMoves::note();
        return;
    }
    if (!dpi) return;
    const auto now = probe(commands::dpi());
    if (!now || !*now) return;
    if (**now == *dpi || (isActiveStageDPI(**stages, **now) && !isActiveStageDPI(**stages, *dpi)))
        UserMoves::note();
}

Result<Channel::Picked> Channel::picked(bool isProfileLast) {
    Picked picked;
    const auto readProfile = [&]() -> Status {
        const auto active = probeActiveProfile();
        if (!active) return fail(active.error());
        picked.profile = *active;
        return ok();
    };
    if (!isProfileLast)
        if (const Status read = readProfile(); !read) return fail(read.error());
    if (!isKeyboard_) {
        auto stages = probe(commands::dpiStages());
        if (!stages) return fail(stages.error());
        picked.stages = std::move(*stages);
        auto dpi = probe(commands::dpi());
        if (!dpi) return fail(dpi.error());
        picked.dpi = std::move(*dpi);
    }
    if (isProfileLast)
        if (const Status read = readProfile(); !read) return fail(read.error());
    return picked;
}

Status Channel::putBackInRewritten() {
    const std::optional<RewrittenDPI> record = std::exchange(rewrittenDPI_, std::nullopt);
    if (!record) return ok();
    const auto active = probeActiveProfile();
    if (!active) return fail(active.error());
    const std::uint8_t running = store_;
    // Into the profile the stages write went to, and, where that profile runs, into the settings
    // in effect, which that write moved with it: each only where its DPI still reads as the
    // write left it, read just before the write back.
    std::vector<std::uint8_t> stores{record->profile};
    if (*active == record->profile) stores.push_back(0);
    Status putBack = ok();
    for (const std::uint8_t into : stores) {
        store_ = into;
        putBack = [&]() -> Status {
            const auto held = probe(commands::dpi());
            if (!held) return fail(held.error());
            if (*held != std::optional(record->left)) return ok();
            return write({commands::setDPI(record->before[0], record->before[1])}, commands::dpi(),
                         record->before);
        }();
        if (!putBack) break;
    }
    store_ = running;
    return putBack;
}

Status Channel::rewrite(const Stored& key) {
    rewrittenDPI_.reset();
    rewriteShown_ = pointer_;
    const std::size_t sent = writesSent_;
    const Status rewritten = rewriteSetting(key);
    if (!rewritten && writesSent_ == sent) return refusedUnsent(rewritten.error());
    return rewritten;
}

Status Channel::rewriteSetting(const Stored& key) {
    if (const auto active = probeActiveProfile(); !active) return fail(active.error());
    // A profile picked on the mouse since the probe's reading: whatever the rewrite wrote would
    // go into another profile than the one read.
    if (const Status unmoved = requireUnmoved(std::nullopt, std::nullopt); !unmoved) return unmoved;
    const std::uint8_t profile = store_;
    using Case = Stored::Case;
    switch (key.kind()) {
        case Case::pointer:
            switch (*key.setting<PointerSetting>()) {
                case PointerSetting::dpi: {
                    const Status written =
                        resend(commands::dpi(), std::function([](const std::vector<int>& dpi) {
                                   if (dpi.size() < 2) return std::optional<WriteCommand>();
                                   return std::optional(commands::setDPI(dpi[0], dpi[1]));
                               }),
                               std::function([this](const std::vector<int>& dpi) {
                                   return requireUnmoved(std::nullopt, dpi);
                               }));
                    if (!written && written.error() == PeripheralError::unverified &&
                        rewriteShown_ && rewriteShown_->dpi)
                        noteMoveAfterUnverified(
                            std::nullopt,
                            std::vector<int>{*rewriteShown_->dpi, rewriteShown_->vertical.value_or(
                                                                      *rewriteShown_->dpi)});
                    return written;
                }
                case PointerSetting::stageValues:
                case PointerSetting::activeStage: {
                    // A mouse that answers its stages but not the DPI read runs a DPI no reading
                    // shows, which a stages write would move unseen.
                    const auto stages = probe(commands::dpiStages());
                    if (!stages) return fail(stages.error());
                    const auto dpi = probe(commands::dpi());
                    if (!dpi) return fail(dpi.error());
                    if (*stages && !*dpi) return refusedUnsent(PeripheralError::notSupported);
                    if (const Status unmoved = requireUnmoved(*stages, *dpi); !unmoved)
                        return unmoved;
                    // The write makes the profile run its active stage's DPI: what it held just
                    // before the write and what the write left are kept for a put-back into that
                    // profile.
                    std::optional<std::vector<int>> before;
                    std::optional<DPIStages> rewritten;
                    const std::size_t sent = writesSent_;
                    const Status written =
                        resend(commands::dpiStages(), always<DPIStages>([](const DPIStages& now) {
                                   return commands::setDPIStages(now);
                               }),
                               std::function([&](const DPIStages& now) -> Status {
                                   const auto held = profileDPI();
                                   if (!held) return fail(held.error());
                                   if (const Status unmoved = requireUnmoved(now, *held); !unmoved)
                                       return unmoved;
                                   before = *held;
                                   rewritten = now;
                                   return ok();
                               }));
                    if (writesSent_ == sent) return written;
                    if (!written && written.error() == PeripheralError::unverified)
                        noteMoveAfterUnverified(rewritten, std::nullopt);
                    if (!before) return written;
                    const auto left = profileDPI();
                    if (!left || !*left || *left == *before) return written;
                    // The write leaves the active stage's DPI; any other was the user's pick.
                    if (!rewritten || !isActiveStageDPI(*rewritten, **left)) {
                        UserMoves::note();
                        return written;
                    }
                    rewrittenDPI_ = RewrittenDPI{profile, *before, **left};
                    return written;
                }
                case PointerSetting::liftOff:
                    return resend(commands::liftOff(), always<int>([](int level) {
                                      return commands::setLiftOff(level);
                                  }));
                case PointerSetting::stageColors:
                case PointerSetting::hold:
                    return fail(PeripheralError::notSupported);
            }
            return fail(PeripheralError::notSupported);
        case Case::power:
            switch (*key.setting<PowerSetting>()) {
                case PowerSetting::idle:
                    return resend(commands::idleSeconds(), always<int>([](int seconds) {
                                      return commands::setIdleSeconds(seconds);
                                  }));
                case PowerSetting::lowBattery:
                    return resend(commands::lowBatteryPercent(), always<int>([](int percent) {
                                      return commands::setLowBatteryPercent(percent);
                                  }));
                case PowerSetting::powerOff:
                    return fail(PeripheralError::notSupported);
            }
            return fail(PeripheralError::notSupported);
        case Case::wheel: {
            const WheelSetting setting = *key.setting<WheelSetting>();
            return resend(commands::wheel(setting), always<bool>([setting](bool isOn) {
                              return commands::setWheel(setting, isOn);
                          }));
        }
        case Case::rate: {
            const auto rate = rateState();
            if (!rate) return fail(rate.error());
            if (!*rate) return fail(PeripheralError::notSupported);
            const PollingKind kind = razer::pollingKind((*rate)->polling);
            if (isKeyboard_ && kind == PollingKind::highFrequency) return rewritePolling();
            return resend(commands::pollingRate(kind),
                          std::function([](const PollingRate& polling) {
                              return commands::setPollingRate(polling);
                          }));
        }
        case Case::brightness:
            return rewriteLights(false);
        case Case::effect:
            return rewriteLights(true);
        case Case::inputs:
            return rewriteInput();
        case Case::activeProfile: {
            const auto before = picked();
            if (!before) return fail(before.error());
            if (!before->profile) return fail(PeripheralError::notSupported);
            const std::uint8_t active = *before->profile;
            if (before->stages && !before->dpi) return refusedUnsent(PeripheralError::notSupported);
            if (const Status unmoved = requireUnmoved(before->stages, before->dpi); !unmoved)
                return unmoved;
            // Activation loads the profile over the settings in effect, which would change what
            // the device runs wherever they hold other values.
            const auto other = runsOtherThanProfile(active);
            if (!other) return fail(other.error());
            if (const Status checked = checkActivation(active); !checked) return checked;
            // A profile or stage picked on the mouse during those reads is the user's: the
            // settings in effect may then differ from the profile for the pick alone, and
            // activating the profile read before would switch it back. Nothing is learnt; the
            // probe runs again. The profile is read last, just before the write.
            const auto after = picked(true);
            if (!after) return fail(after.error());
            if (*after != *before) {
                UserMoves::note();
                return refusedUnsent(PeripheralError::stale);
            }
            // The settings in effect read otherwise than the profile: a state of the mouse now
            // (a value written into them alone, a profile or stage picked away and back around
            // those reads), not what the firmware can do. Nothing is learnt, and the probe runs
            // again once that state has gone or at a later start.
            if (*other) return refusedUnsent(PeripheralError::stale);
            const Status activated = writeActivation(active);
            // The running profile written again reads back as another: the firmware had nothing
            // to refuse, so a profile was picked on the mouse just after the write, perhaps
            // picked back before the probe's next read. The user's move.
            if (!activated && activated.error() == PeripheralError::unverified) UserMoves::note();
            return activated;
        }
        case Case::actuation:
            return rewriteTravel(TravelBatch::Kind::actuation);
        case Case::rapidTrigger:
            return rewriteTravel(TravelBatch::Kind::rapidTrigger);
        case Case::continuousRapidTrigger:
            return resend(commands::continuousRapidTrigger(profile),
                          always<bool>([profile](bool isOn) {
                              return commands::setContinuousRapidTrigger(profile, isOn);
                          }));
        case Case::snapTap:
            return resend(commands::snapTap(profile), always<SnapTap>([profile](const SnapTap& s) {
                              return commands::setSnapTap(profile, s);
                          }));
        case Case::indicators:
            return resend(commands::indicators(), always<std::vector<IndicatorMode>>(
                                                      [](const std::vector<IndicatorMode>& modes) {
                                                          return commands::setIndicators(modes);
                                                      }));
        case Case::lightIdle:
        case Case::powerSwitch:
        case Case::powerActive:
        case Case::sensor:
        case Case::switches:
        case Case::audio:
        case Case::deviceName:
            return fail(PeripheralError::notSupported);
    }
    return fail(PeripheralError::notSupported);
}

}  // namespace cobaltine::razer
