// The power timers and report rate of a Logitech mouse. The timers live only in the active
// profile sector; the rate is read from the report-rate features and written to the sensor in
// host mode or into the active profile sector (the byte of the way the mouse is connected) in
// onboard mode.
#include <algorithm>
#include <bit>

#include "logitech_device/LogitechMouse.h"
#include "peripherals/device/PowerOptions.h"

namespace cobaltine::logitech {

namespace {

constexpr int rateReadAttempts = 2;
constexpr int rateWriteAttempts = 1;
constexpr std::uint8_t rateList = 1;
constexpr std::uint8_t currentRate = 2;
constexpr std::uint8_t setRateFunction = 3;
constexpr std::uint8_t intervalList = 0;
constexpr std::uint8_t currentInterval = 1;
constexpr std::uint8_t setInterval = 2;
constexpr int slowestRate = 125;
constexpr int rateIndexes = 7;  // 125 ... 8000 Hz
constexpr std::uint8_t directIndex = 0xFF;

}  // namespace

Result<PowerState> LogitechMouse::powerState() {
    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    if (!*active) return PowerState();
    std::map<PowerSetting, Adjustable> settings;
    for (const PowerSetting setting :
         {PowerSetting::idle, PowerSetting::powerOff, PowerSetting::lowBattery}) {
        const auto seconds = (*active)->contents.seconds(setting);
        if (!seconds) continue;
        std::vector<int> options;
        for (const int value : PowerOptions::options(setting, *seconds).value_or(std::vector<int>{}))
            if (value >= 1 && value <= 65534) options.push_back(value);
        settings.emplace(setting, Adjustable(*seconds, std::move(options), Adjustable::Unit::seconds));
    }
    return PowerState(std::move(settings));
}

Status LogitechMouse::setPower(PowerSetting setting, int value) {
    // The other timer the value is checked against is the one the mouse holds now, which another
    // program or the unit's other link may have changed since the last reading.
    profile_.reset();
    const auto state = powerState();
    if (!state) return fail(state.error());
    const auto found = state->settings.find(setting);
    if (found == state->settings.end()) return fail(PeripheralError::notSupported);
    if (!found->second.accepts(value) || !state->allows(setting, value))
        return fail(PeripheralError::invalidValue);
    return edit(false, [setting, value](const OnboardProfile& profile) {
        return profile.with(setting, value);
    });
}

Result<std::optional<PollingRate>> LogitechMouse::polling() {
    const auto listed = askIf(Feature::extendedReportRate, rateList, {}, rateReadAttempts);
    if (!listed) return fail(listed.error());
    if (*listed) {
        const int mask = ((**listed)[0] << 8) | (**listed)[1];
        const bool isDirect = device_ == directIndex;
        const auto current = ask(Feature::extendedReportRate, currentRate,
                                 {static_cast<std::uint8_t>(isDirect ? 0 : 1)}, rateReadAttempts);
        if (!current) return fail(current.error());
        std::vector<int> options;
        for (int k = 0; k < rateIndexes; ++k)
            if ((mask & (1 << k)) != 0) options.push_back(slowestRate << k);
        const int index = (*current)[0];
        if (index >= rateIndexes) return std::optional<PollingRate>();
        return PollingRate::make(std::move(options), slowestRate << index);
    }
    const auto intervals = askIf(Feature::reportRate, intervalList, {}, rateReadAttempts);
    if (!intervals) return fail(intervals.error());
    if (!*intervals) return std::optional<PollingRate>();
    const auto current = ask(Feature::reportRate, currentInterval, {}, rateReadAttempts);
    if (!current) return fail(current.error());
    std::vector<int> options;
    for (const int interval : {1, 2, 4, 8})
        if (((**intervals)[0] & (1 << (interval - 1))) != 0) options.push_back(1000 / interval);
    const int interval = (*current)[0];
    if (interval == 0) return std::optional<PollingRate>();
    return PollingRate::make(std::move(options), 1000 / interval);
}

Result<std::optional<RateState>> LogitechMouse::rateState() {
    const auto rate = polling();
    if (!rate) return fail(rate.error());
    if (!*rate) return std::optional<RateState>();
    const auto free = isFreeToEdit();
    if (!free) return fail(free.error());
    return std::optional(RateState{**rate, *free});
}

Result<bool> LogitechMouse::runsOtherRate(const OnboardProfile& profile) {
    const auto extended = index(Feature::extendedReportRate);
    if (!extended) return fail(extended.error());
    if (!*extended) return false;
    const auto rate = polling();
    if (!rate) return fail(rate.error());
    const std::uint8_t held = profile.bytes()[device_ == directIndex ? 1 : 0];
    if (!*rate || held >= rateIndexes) return true;
    return (*rate)->hertz != slowestRate << held;
}

Status LogitechMouse::setPollingRate(PollingRate rate) {
    return setRate(rate.hertz, false);
}

Status LogitechMouse::setRate(int hertz, bool resending) {
    // A probe's resend that cannot send the rate it reads refuses with nothing sent.
    const auto refused = [resending](PeripheralError error) -> Status {
        return resending ? refusedUnsent(error) : fail(error);
    };
    profile_.reset();
    const auto rate = polling();
    if (!rate) return fail(rate.error());
    const auto free = isFreeToEdit();
    if (!free) return fail(free.error());
    if (!*rate || std::ranges::find((*rate)->options(), hertz) == (*rate)->options().end() || !*free)
        return refused(PeripheralError::invalidValue);
    // Every listed rate is 125 << k (or 1000 / interval), so the index is the shift.
    const auto rateIndex = static_cast<std::uint8_t>(
        std::countr_zero(static_cast<unsigned>(hertz / slowestRate)));
    const auto reported = [this, hertz]() -> Status {
        const auto now = polling();
        if (!now) return fail(now.error());
        if (!*now || (*now)->hertz != hertz) return fail(PeripheralError::unverified);
        return ok();
    };

    const auto active = onboardProfile();
    if (!active) return fail(active.error());
    // A probe's resend writes nothing where its reads saw a profile picked on the mouse: the rate
    // it read may be the other profile's.
    if (resending && isProfileMovedInProbe()) return refusedUnsent(PeripheralError::stale);
    if (!*active) {
        const auto extended = index(Feature::extendedReportRate);
        if (!extended) return fail(extended.error());
        const auto written =
            *extended ? ask(Feature::extendedReportRate, setRateFunction, {rateIndex}, rateWriteAttempts)
                      : ask(Feature::reportRate, setInterval,
                            {static_cast<std::uint8_t>(1000 / hertz)}, rateWriteAttempts);
        if (!written) return fail(written.error());
        const Status checked = reported();
        profile_.reset();
        return checked;
    }

    const auto extended = index(Feature::extendedReportRate);
    if (!extended) return fail(extended.error());
    if (!*extended) return refused(PeripheralError::notSupported);
    const ActiveProfile current = **active;
    Bytes bytes = current.contents.bytes();
    bytes[device_ == directIndex ? 1 : 0] = rateIndex;
    const auto sealed = OnboardProfile::make(OnboardProfile::sealed(
        ByteView(bytes).first(OnboardProfile::contentSize)));
    if (!sealed) return refused(PeripheralError::notSupported);
    const Bytes& next = sealed->bytes();
    const bool isSame = next == current.contents.bytes();
    if (resending && !isSame) return refusedUnsent(PeripheralError::notSupported);
    const bool isSent = resending ? resent_ == std::pair{current.sector, next} : isSame;
    if (!isSent) {
        resent_.reset();
        const Status written = put(next, current.sector, current.contents.bytes(), false);
        if (!written) return written;
        // A probe's sector is not loaded, as an edit's probe is not (LogitechProbes.cpp).
        if (resending) {
            resent_ = std::pair{current.sector, next};
        } else if (const Status reloaded = reload(current.sector); !reloaded) {
            return reloaded;
        }
    }
    if (const Status checked = reported(); !checked) {
        // A probe changed nothing in the sector: nothing goes back.
        if (resending) return checked;
        // The device did not take the rate: its previous sector goes back.
        const Status restored = put(current.contents.bytes(), current.sector, std::nullopt, false);
        if (!restored) return restored;
        const Status reloaded = reload(current.sector);
        if (!reloaded) return reloaded;
        profile_.reset();
        return checked;
    }
    profile_.reset();
    return ok();
}

}  // namespace cobaltine::logitech
