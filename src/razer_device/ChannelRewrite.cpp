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

Result<bool> Channel::runsUnseenDPI() {
    if (isKeyboard_) return false;
    const auto stages = probe(commands::dpiStages());
    if (!stages) return fail(stages.error());
    if (!*stages) return false;
    const auto dpi = probe(commands::dpi());
    if (!dpi) return fail(dpi.error());
    return !dpi->has_value();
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
    if (*active == record->profile) return ok();
    const std::uint8_t running = store_;
    store_ = record->profile;
    const Status putBack = [&]() -> Status {
        const auto held = probe(commands::dpi());
        if (!held) return fail(held.error());
        if (*held != std::optional(record->left)) return ok();
        return write({commands::setDPI(record->before[0], record->before[1])}, commands::dpi(),
                     record->before);
    }();
    store_ = running;
    return putBack;
}

Status Channel::rewrite(const Stored& key) {
    rewrittenDPI_.reset();
    const std::size_t sent = writesSent_;
    const Status rewritten = rewriteSetting(key);
    if (!rewritten && writesSent_ == sent) return refusedUnsent(rewritten.error());
    return rewritten;
}

Status Channel::rewriteSetting(const Stored& key) {
    if (const auto active = probeActiveProfile(); !active) return fail(active.error());
    const std::uint8_t profile = store_;
    using Case = Stored::Case;
    switch (key.kind()) {
        case Case::pointer:
            switch (*key.setting<PointerSetting>()) {
                case PointerSetting::dpi:
                    return resend(commands::dpi(), std::function([](const std::vector<int>& dpi) {
                                      if (dpi.size() < 2) return std::optional<WriteCommand>();
                                      return std::optional(commands::setDPI(dpi[0], dpi[1]));
                                  }));
                case PointerSetting::stageValues:
                case PointerSetting::activeStage: {
                    const auto unseen = runsUnseenDPI();
                    if (!unseen) return fail(unseen.error());
                    if (*unseen) return refusedUnsent(PeripheralError::notSupported);
                    // The write makes the profile run its active stage's DPI: what it held before
                    // and what the write left are kept for a put-back into that profile.
                    const auto before = profileDPI();
                    if (!before) return fail(before.error());
                    const std::size_t sent = writesSent_;
                    const Status written = resend(commands::dpiStages(),
                                                  always<DPIStages>([](const DPIStages& stages) {
                                                      return commands::setDPIStages(stages);
                                                  }));
                    if (writesSent_ == sent || !*before) return written;
                    const auto left = profileDPI();
                    if (left && *left && *left != *before)
                        rewrittenDPI_ = RewrittenDPI{profile, **before, **left};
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
            if (*after != *before) return refusedUnsent(PeripheralError::stale);
            if (*other) return refusedUnsent(PeripheralError::notSupported);
            return writeActivation(active);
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
