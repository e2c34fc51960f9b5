// The setting probes of a Logitech mouse: each setting's current value written again through the
// path its setting uses, so the probe exercises the real write and read-back without changing
// anything. An unchanged profile sector is sent once until a real edit changes it, and is not
// loaded; the running profile is not activated again.
#include "logitech_device/LogitechMouse.h"
#include "logitech_device/protocol/OnboardButton.h"
#include "peripherals/device/UserMoves.h"

namespace cobaltine::logitech {

namespace {

constexpr std::size_t probedButtonsAt = 48;
constexpr std::uint8_t probedStageFunction = 0x0B;
constexpr int probeReadAttempts = 2;

// The profile with its own stages, rebuilt.
std::optional<OnboardProfile> restaged(const OnboardProfile& profile) {
    return profile.with(profile.stages());
}

// The profile with every binding decoded and encoded again; none when one does not encode.
std::optional<OnboardProfile> reencoded(const OnboardProfile& profile, int count) {
    Bytes bytes = profile.bytes();
    for (int slot = 0; slot < count && slot < OnboardProfile::maximumButtons; ++slot) {
        const Bytes old = profile.button(slot);
        const auto binding = OnboardButton::bytes(OnboardButton::action(old), {old}, 0xFF);
        if (!binding || binding->size() != old.size()) return std::nullopt;
        std::ranges::copy(*binding,
                          bytes.begin() + static_cast<std::ptrdiff_t>(
                                              probedButtonsAt + 4 * static_cast<std::size_t>(slot)));
    }
    return OnboardProfile::make(
        OnboardProfile::sealed(ByteView(bytes).first(OnboardProfile::contentSize)));
}

}  // namespace

Status LogitechMouse::resendStage() {
    const auto at = index(Feature::onboardProfiles);
    if (!at) return fail(at.error());
    if (!*at) return fail(PeripheralError::notSupported);
    const auto stage = ask(Feature::onboardProfiles, probedStageFunction, {}, probeReadAttempts);
    if (!stage) return fail(stage.error());
    return select((*stage)[0], true);
}

Status LogitechMouse::edit(
    bool resending,
    const std::function<std::optional<OnboardProfile>(const OnboardProfile&)>& change) {
    profile_.reset();
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    if (!*active)
        return resending ? refusedUnsent(PeripheralError::notSupported)
                         : fail(PeripheralError::notSupported);
    const ActiveProfile current = **active;
    const auto next = change(current.contents);
    if (!next)
        return resending ? refusedUnsent(PeripheralError::invalidValue)
                         : fail(PeripheralError::invalidValue);
    const bool isSame = *next == current.contents;
    if (resending) {
        if (!isSame) return refusedUnsent(PeripheralError::notSupported);
        if (resent_ == std::pair{current.sector, current.contents.bytes()}) return ok();
    } else if (isSame) {
        return ok();
    }
    resent_.reset();
    const Status written = put(next->bytes(), current.sector, current.contents.bytes(), false);
    if (!written) return written;
    // A probe's sector is the one in memory, byte for byte, and is not loaded: a reload would put
    // into effect whatever the sector holds that no reading compares with what the mouse runs
    // (bindings, timers, lift-off written there and never loaded), and restart the profile at its
    // default stage under a stage the user may pick meanwhile.
    if (resending) {
        resent_ = std::pair{current.sector, next->bytes()};
    } else if (const Status reloaded = reload(current.sector); !reloaded) {
        return reloaded;
    }
    profile_.reset();
    return ok();
}

Result<bool> LogitechMouse::runsUnseenProfile(std::optional<Bytes>& running) {
    const auto stage = activeStage();
    if (!stage) return fail(stage.error());
    const auto active = activeSector();
    if (!active) return fail(active.error());
    running = *active;
    if (!*active) return false;
    if (!*stage) return true;
    const auto profile = onboardProfile();
    if (!profile) return fail(profile.error());
    if (!*profile) return true;
    return runsOtherRate((*profile)->contents);
}

bool LogitechMouse::isProfileMovedInProbe() {
    if (!std::exchange(isProfileMoved_, false)) return false;
    UserMoves::note();
    return true;
}

Status LogitechMouse::rewrite(const Stored& key) {
    // Activating the running profile again loads its whole sector over what the mouse runs,
    // bindings, timers and lift-off among it, which no reading of the mouse shows: what it would
    // change cannot be told, so nothing is activated.
    if (key == Stored::activeProfile) return refusedUnsent(PeripheralError::notSupported);
    // A profile picked on the mouse since the last rewrite (during the reading this probe began
    // from, say, and back again before its end) may have left that reading of two profiles:
    // nothing is written, and the probe runs again from a reading of one.
    if (isProfileMovedInProbe()) return refusedUnsent(PeripheralError::stale);
    std::optional<Bytes> running;
    Status done = ok();
    {
        const UnsentRefusals refusals;
        done = rewriteFrom(key, running);
        if (!refusals.isRefusal(done)) return done;
    }
    // A profile picked on the mouse while the rewrite read its settings leaves reads of two
    // profiles (a sector of the one, the sensor's stages of the other), which tell nothing of the
    // setting; the refusal is noted again for the probe that listens.
    const bool isTelling = done.error() == PeripheralError::notSupported ||
                           done.error() == PeripheralError::invalidValue;
    if (!isTelling) return refusedUnsent(done.error());
    const auto now = activeSector();
    if (!now) return fail(now.error());
    return refusedUnsent(*now == running ? done.error() : PeripheralError::stale);
}

Status LogitechMouse::rewriteFrom(const Stored& key, std::optional<Bytes>& running) {
    // With a profile running whose DPI stage the firmware does not tell, every rewrite could move
    // what no reading shows: the DPI shown is the profile's default stage's, not the sensor's.
    // With one running other settings than its sector holds, the values shown are not those it
    // runs. Nothing is written.
    const auto unseen = runsUnseenProfile(running);
    if (!unseen) return fail(unseen.error());
    if (*unseen) return refusedUnsent(PeripheralError::notSupported);
    const auto resendProfile = [this] { return edit(true, restaged); };
    switch (key.kind()) {
    case Stored::Case::pointer: {
        profile_.reset();
        const auto settings = pointerSettings();
        if (!settings) return fail(settings.error());
        const auto setting = key.setting<PointerSetting>();
        if (!setting) return refusedUnsent(PeripheralError::notSupported);
        const bool isEditable = settings->editable.contains(*setting);
        switch (*setting) {
        case PointerSetting::dpi: {
            if (!isEditable) return refusedUnsent(PeripheralError::invalidValue);
            if (settings->stages) {
                const Status sent = resendProfile();
                if (!sent) return sent;
                return resendStage();
            }
            const auto& range = settings->range;
            if (!settings->dpi || !range || !range->contains(*settings->dpi) ||
                (settings->vertical && !range->contains(*settings->vertical)))
                return refusedUnsent(PeripheralError::notSupported);
            // The sensor's DPI, read before the profile's sector, is sent to the profile running
            // now: a profile picked on the mouse since runs its own DPI, which is the user's.
            const auto now = activeSector();
            if (!now) return fail(now.error());
            if (*now != running) return refusedUnsent(PeripheralError::stale);
            return sendDPI(*settings->dpi, settings->vertical, true);
        }
        case PointerSetting::stageValues: {
            if (!isEditable) return refusedUnsent(PeripheralError::invalidValue);
            const Status sent = resendProfile();
            if (!sent) return sent;
            return resendStage();
        }
        case PointerSetting::activeStage:
            if (!isEditable) return refusedUnsent(PeripheralError::invalidValue);
            return resendStage();
        case PointerSetting::liftOff: {
            if (!isEditable) return refusedUnsent(PeripheralError::invalidValue);
            const auto level = settings->liftOff ? settings->liftOff->level : std::nullopt;
            if (!level) return refusedUnsent(PeripheralError::notSupported);
            return edit(true, [level = *level](const OnboardProfile& profile) {
                return lifted(profile, level);
            });
        }
        default:
            return refusedUnsent(PeripheralError::notSupported);
        }
    }
    case Stored::Case::power: {
        const auto setting = key.setting<PowerSetting>();
        const auto state = powerState();
        if (!state) return fail(state.error());
        if (!setting || !state->settings.contains(*setting))
            return refusedUnsent(PeripheralError::notSupported);
        return edit(true, [](const OnboardProfile& profile) { return std::optional(profile); });
    }
    case Stored::Case::rate: {
        const auto rate = polling();
        if (!rate) return fail(rate.error());
        if (!*rate) return refusedUnsent(PeripheralError::notSupported);
        return setRate((*rate)->hertz, true);
    }
    case Stored::Case::inputs: {
        const auto layout = inputLayout();
        if (!layout) return fail(layout.error());
        if (!*layout) return refusedUnsent(PeripheralError::notSupported);
        return edit(true, [count = buttonCount_](const OnboardProfile& profile) {
            return reencoded(profile, count);
        });
    }
    default:
        return refusedUnsent(PeripheralError::notSupported);
    }
}

}  // namespace cobaltine::logitech
