/*
 * Builds the page's choices and update line as translation keys with arguments, and passes the
 * user's decisions on to the services. The functions that build these values are static and depend
 * only on fixed lists or the status they are given. answer() and download() start work by handing
 * a task of the update checker to the executor together with the shared stop token.
 */
#include "app/window/GeneralViewModel.h"

#include "peripherals/EnumNames.h"

namespace cobaltine {

GeneralViewModel::GeneralViewModel(Services services) : services_(std::move(services)) {}

std::vector<GeneralViewModel::Option<int>> GeneralViewModel::thresholdOptions() {
    std::vector<Option<int>> options;
    // Zero is the off choice and gets a key without a number; a threshold of 20 would become value
    // 20 with "unit.percent" and 20.
    for (const int threshold : Preferences::thresholds)
        options.push_back(threshold == 0 ? Option<int>{0, {"settings.threshold.off", {}}}
                                         : Option<int>{threshold, {"unit.percent", threshold}});
    return options;
}

std::vector<GeneralViewModel::Option<Preferences::Appearance>>
GeneralViewModel::appearanceOptions() {
    std::vector<Option<Preferences::Appearance>> options;
    // The key ends in the enumerator's own text, so each appearance needs a translation under that
    // name.
    for (const auto appearance : allCases<Preferences::Appearance>())
        options.push_back(
            {appearance, {"settings.appearance." + std::string(toText(appearance)), {}}});
    return options;
}

std::vector<GeneralViewModel::LanguageOption> GeneralViewModel::languageOptions() {
    std::vector<LanguageOption> options{{std::nullopt, "settings.language.system", {}}};
    for (const auto& language : Language::names)
        options.push_back({std::string(language.code), {}, std::string(language.name)});
    return options;
}

std::optional<GeneralViewModel::StatusText> GeneralViewModel::statusText(
    const UpdateStatus& status) {
    using State = UpdateStatus::State;
    using Tone = StatusText::Tone;
    // There is no default case, so a compiler can warn when a state is added; the final return
    // covers values outside the enumeration.
    switch (status.state) {
        case State::idle:
            return std::nullopt;
        case State::checking:
            return StatusText{"updates.checking", {}, Tone::secondary, false};
        case State::upToDate:
            return StatusText{"updates.upToDate", {}, Tone::secondary, false};
        case State::failed:
            return StatusText{"updates.failed", {}, Tone::red, false};
        case State::available:
            return StatusText{"updates.available", status.version, Tone::primary, true};
        case State::downloading:
            return StatusText{"updates.downloading", {}, Tone::secondary, false};
        case State::downloaded:
            return StatusText{"updates.downloaded", {}, Tone::secondary, false};
        case State::downloadFailed:
            return StatusText{"updates.downloadFailed", {}, Tone::red, false};
    }
    return std::nullopt;
}

bool GeneralViewModel::canCheck(const UpdateStatus& status) {
    return status.state != UpdateStatus::State::checking &&
           status.state != UpdateStatus::State::downloading;
}

void GeneralViewModel::answer(bool confirmed) {
    // Cleared for either answer, and before the check is started.
    services_.updates.setConfirming(false);
    if (confirmed) spawn(services_.executor, services_.updates.check(true), services_.token);
}

void GeneralViewModel::download() {
    spawn(services_.executor, services_.updates.download(), services_.token);
}

}  // namespace cobaltine
