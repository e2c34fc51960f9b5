/*
 * Keeps four observed settings in memory and writes changes out. Construction reads the stored
 * values and the login item once, puts defaults in place of unusable ones and hands the appearance
 * to the apply callback. The setters for the three stored values update the observed value first
 * and the user defaults second. The login item goes the other way: the entry is changed first,
 * then the observed value is read back from it.
 */
#include "app/Preferences.h"

#include <algorithm>

#include "runtime/Log.h"

namespace cobaltine {

namespace {

// The category of the user defaults, whose values these are.
const Log& defaultsLog() {
    static const Log log("defaults");
    return log;
}

// The number is looked up in the offered list before the cast, so only values from 0 to 50 come
// out: 15 is returned as it is, 25 is logged and becomes 20, and a missing key gives 20 without a
// log line.
int storedThreshold(const Defaults& defaults) {
    auto stored = defaults.integer(Preferences::lowBatteryThresholdKey);
    if (!stored) return Preferences::defaultThreshold;
    if (std::ranges::find(Preferences::thresholds, *stored) == Preferences::thresholds.end()) {
        defaultsLog().notice("\"{}\" holds {}, which is no offered threshold; {} is used",
                             Preferences::lowBatteryThresholdKey, *stored,
                             Preferences::defaultThreshold);
        return Preferences::defaultThreshold;
    }
    return static_cast<int>(*stored);
}

Preferences::Appearance storedAppearance(const Defaults& defaults) {
    auto stored = defaults.string(Preferences::appearanceKey);
    if (!stored) return Preferences::Appearance::system;
    // Raw values match exactly: "Dark" is no appearance.
    const auto appearance = fromText<Preferences::Appearance>(*stored);
    if (!appearance)
        defaultsLog().notice("\"{}\" holds \"{}\", which is no appearance; \"{}\" is used",
                             Preferences::appearanceKey, *stored,
                             toText(Preferences::Appearance::system));
    return appearance.value_or(Preferences::Appearance::system);
}

}  // namespace

// The initializers depend on the order of the member declarations: loginItem_ is filled before
// opensAtLogin_ asks it, and registrar_ exists before the observed values that take it.
Preferences::Preferences(Defaults& defaults, AutostartEntry loginItem, ApplyAppearance apply)
    : defaults_(defaults),
      loginItem_(std::move(loginItem)),
      apply_(std::move(apply)),
      opensAtLogin_(registrar_, loginItem_.isEnabled()),
      showsPercent_(registrar_, defaults.boolean(showsPercentKey).value_or(true)),
      lowBatteryThreshold_(registrar_, storedThreshold(defaults)),
      appearance_(registrar_, storedAppearance(defaults)) {
    if (apply_) apply_(appearance_.get());
}

void Preferences::setAppearance(Appearance appearance) {
    appearance_.set(appearance);
    defaults_.setString(appearanceKey, std::string(toText(appearance)));
    if (apply_) apply_(appearance);
}

void Preferences::setShowsPercent(bool showsPercent) {
    showsPercent_.set(showsPercent);
    defaults_.setBoolean(showsPercentKey, showsPercent);
}

void Preferences::setLowBatteryThreshold(int threshold) {
    lowBatteryThreshold_.set(threshold);
    defaults_.setInteger(lowBatteryThresholdKey, threshold);
}

void Preferences::setOpensAtLogin(bool on) {
    (void)loginItem_.setEnabled(on);
    refreshOpensAtLogin();
}

void Preferences::refreshOpensAtLogin() {
    opensAtLogin_.set(loginItem_.isEnabled());
}

}  // namespace cobaltine
