#pragma once
// GeneralViewModel: what the general page shows and does, without widgets. It keeps no state of
// its own: it reads and writes the preferences, the software remapper, the interface language
// and the update checker, so the page always shows their current values. The check button only
// raises the confirmation (`Updates::isConfirming`); confirming starts one manual check. A program
// built outside a package checks nothing: the page says instead that updates come with the
// packages. Main thread only.
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/Preferences.h"
#include "app/localization/Language.h"
#include "app/shell/SoftwareRemapper.h"
#include "app/shell/Updates.h"
#include "runtime/Executor.h"

namespace cobaltine {

class GeneralViewModel {
  public:
    struct Services {
        Preferences& preferences;
        SoftwareRemapper& remapper;
        Updates& updates;
        Language& language;
        Executor& executor;
        // Ends the checks and downloads the page started; they outlive the page.
        std::stop_token token = {};
    };

    // An option's text: its key, formatted with `percent` when there is one.
    struct OptionText {
        std::string key;
        std::optional<int> percent;
        friend bool operator==(const OptionText&, const OptionText&) = default;
    };
    template <class Value>
    struct Option {
        Value value;
        OptionText text;
        friend bool operator==(const Option&, const Option&) = default;
    };
    // A language: "settings.language.system" for none, else its name in itself.
    struct LanguageOption {
        std::optional<std::string> code;
        std::string key;   // of the first item only
        std::string name;  // of a language
        friend bool operator==(const LanguageOption&, const LanguageOption&) = default;
    };

    // The status line of the update card: none while idle.
    struct StatusText {
        enum class Tone { secondary, primary, red };
        std::string key;
        std::string version = {};  // the argument of "updates.available"
        Tone tone = Tone::secondary;
        bool offersDownload = false;
        friend bool operator==(const StatusText&, const StatusText&) = default;
    };

    static constexpr int languageWidth = 170;

    explicit GeneralViewModel(Services services);

    [[nodiscard]] static std::vector<Option<int>> thresholdOptions();
    [[nodiscard]] static std::vector<Option<Preferences::Appearance>> appearanceOptions();
    [[nodiscard]] static std::vector<LanguageOption> languageOptions();
    [[nodiscard]] static std::optional<StatusText> statusText(const UpdateStatus& status);
    // Whether a manual check may be asked for: not while checking or downloading.
    [[nodiscard]] static bool canCheck(const UpdateStatus& status);

    [[nodiscard]] bool opensAtLogin() const { return services_.preferences.opensAtLogin(); }
    [[nodiscard]] bool showsPercent() const { return services_.preferences.showsPercent(); }
    [[nodiscard]] int threshold() const { return services_.preferences.lowBatteryThreshold(); }
    [[nodiscard]] bool isSoftwareEnabled() const { return services_.remapper.isEnabled(); }
    [[nodiscard]] const std::optional<std::string>& languageCode() const {
        return services_.language.code();
    }
    [[nodiscard]] Preferences::Appearance appearance() const {
        return services_.preferences.appearance();
    }
    // Whether the program checks for updates at all (it came in a package).
    [[nodiscard]] bool isPackaged() const { return services_.updates.isPackaged(); }
    [[nodiscard]] const UpdateStatus& status() const { return services_.updates.status(); }
    [[nodiscard]] bool isAutomatic() const { return services_.updates.isAutomatic(); }
    [[nodiscard]] bool isConfirming() const { return services_.updates.isConfirming(); }

    void setOpensAtLogin(bool on) { services_.preferences.setOpensAtLogin(on); }
    void setShowsPercent(bool on) { services_.preferences.setShowsPercent(on); }
    void setThreshold(int threshold) { services_.preferences.setLowBatteryThreshold(threshold); }
    void setSoftwareEnabled(bool on) { services_.remapper.setEnabled(on); }
    void setLanguageCode(std::optional<std::string> code) {
        services_.language.setCode(std::move(code));
    }
    void setAppearance(Preferences::Appearance appearance) {
        services_.preferences.setAppearance(appearance);
    }
    void setAutomatic(bool on) { services_.updates.setAutomatic(on); }

    // The first card was shown: a login item changed elsewhere shows.
    void firstCardShown() { services_.preferences.refreshOpensAtLogin(); }
    // The check button: raises the confirmation.
    void askToCheck() { services_.updates.setConfirming(true); }
    // The confirmation closes; when confirmed, one manual check starts.
    void answer(bool confirmed);
    void download();

  private:
    Services services_;
};

}  // namespace cobaltine
