#include "app/localization/TranslationTables.h"

#include "app/localization/LanguageCode.h"

namespace cobaltine {

TranslationTables::TranslationTables(QString folder, Report report)
    : folder_(std::move(folder)), report_(std::move(report)) {}

std::shared_ptr<const StringTable> TranslationTables::own(std::string_view code) {
    auto found = tables_.find(code);
    if (found != tables_.end()) return found->second;
    std::shared_ptr<const StringTable> result;
    // Only the offered codes name files: a code is never made into a path as it stands.
    if (!offeredCode(code)) {
        if (report_) report_("no translation table for \"" + std::string(code) + "\"");
    } else if (auto loaded = StringTable::load(folder_, code)) {
        result = std::make_shared<const StringTable>(std::move(*loaded));
    } else if (report_) {
        report_("translation table \"" + std::string(code) + "\" unusable: " + loaded.error());
    }
    // A failure is remembered too, so it is read and reported only once.
    tables_.emplace(std::string(code), result);
    return result;
}

std::shared_ptr<const StringTable> TranslationTables::table(std::string_view code) {
    if (auto table = own(code)) return table;
    return english();
}

std::shared_ptr<const StringTable> TranslationTables::english() {
    if (auto table = own(englishCode)) return table;
    return empty_;
}

}  // namespace cobaltine
