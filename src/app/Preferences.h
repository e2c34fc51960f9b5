#pragma once
// Preferences: the application-wide choices of the general settings: the appearance, whether the
// tray icon shows battery percentages, the low-battery threshold and whether the application
// starts at login. Observed like the application state: a view that read a property renders again
// when it changes. The first three live in the user defaults; the login item is the autostart
// entry and is only mirrored here.
//
// Loading corrects unusable stored values in memory only; every assignment writes its key, also
// an unchanged value, and notifies observers only when the value changed.
#include <array>
#include <functional>
#include <string_view>

#include "app/AutostartEntry.h"
#include "app/kit/AppearancePreference.h"
#include "store/Defaults.h"
#include "store/Observation.h"

namespace cobaltine {

class Preferences {
  public:
    using Appearance = AppearancePreference;
    // Puts an appearance on the application.
    using ApplyAppearance = std::function<void(Appearance)>;

    static constexpr std::string_view appearanceKey = "appearance";
    static constexpr std::string_view showsPercentKey = "showsPercent";
    static constexpr std::string_view lowBatteryThresholdKey = "lowBatteryThreshold";
    // The thresholds offered, in percent; 0 turns the warnings off.
    static constexpr std::array<int, 8> thresholds{0, 5, 10, 15, 20, 30, 40, 50};
    static constexpr int defaultThreshold = 20;

    // Loads the four values and applies the appearance.
    Preferences(Defaults& defaults, AutostartEntry loginItem, ApplyAppearance apply);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    [[nodiscard]] Appearance appearance() const { return appearance_.get(); }
    void setAppearance(Appearance appearance);

    [[nodiscard]] bool showsPercent() const { return showsPercent_.get(); }
    void setShowsPercent(bool showsPercent);

    [[nodiscard]] int lowBatteryThreshold() const { return lowBatteryThreshold_.get(); }
    void setLowBatteryThreshold(int threshold);

    [[nodiscard]] bool opensAtLogin() const { return opensAtLogin_.get(); }
    // Changes the mirror only; the general page calls setOpensAtLogin.
    void assignOpensAtLogin(bool opensAtLogin) { opensAtLogin_.set(opensAtLogin); }
    // Writes or removes the autostart entry, then mirrors what the folder holds: a failed write
    // leaves the switch off. A failure is not reported.
    void setOpensAtLogin(bool on);
    // Reads the autostart entry again, so a change made outside shows.
    void refreshOpensAtLogin();

  private:
    Defaults& defaults_;
    AutostartEntry loginItem_;
    ApplyAppearance apply_;
    ObservationRegistrar registrar_;
    Observed<bool> opensAtLogin_;
    Observed<bool> showsPercent_;
    Observed<int> lowBatteryThreshold_;
    Observed<Appearance> appearance_;
};

}  // namespace cobaltine
