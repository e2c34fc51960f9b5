#include "app/cards/LanguageName.h"

#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <QString>

#include <array>

namespace cobaltine {

namespace {

// An ICU locale id from a language tag ("zh-Hans" becomes "zh_Hans"); the text itself when ICU
// cannot read it.
std::string localeID(const std::string& tag) {
    std::array<char, ULOC_FULLNAME_CAPACITY> id{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_forLanguageTag(tag.c_str(), id.data(),
                                               static_cast<int32_t>(id.size()), nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(id.size())) return tag;
    return {id.data(), static_cast<std::size_t>(length)};
}

// The first letter of each word in upper case, the others in lower case, by the locale's rules.
std::u16string titled(const std::u16string& text, const std::string& locale) {
    std::u16string result(text.size() * 2 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_strToTitle(result.data(), static_cast<int32_t>(result.size()), text.data(),
                     static_cast<int32_t>(text.size()), nullptr, locale.c_str(), &status);
    if (U_FAILURE(status)) return text;
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace

std::string interfaceLocale(const std::optional<std::string>& chosen,
                            const QStringList& preferred) {
    if (chosen) return *chosen;
    if (!preferred.isEmpty()) return preferred.front().toStdString();
    return "es";
}

std::string languageName(const std::string& code, const std::string& locale) {
    const std::string display = localeID(locale);
    std::array<UChar, 256> name{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(localeID(code).c_str(), display.c_str(), name.data(),
                                               static_cast<int32_t>(name.size()), &status);
    // ICU gives the code back when it knows no name; a failure or an empty name gives it too.
    std::u16string text;
    if (U_SUCCESS(status) && length > 0 && length < static_cast<int32_t>(name.size()))
        text.assign(name.data(), static_cast<std::size_t>(length));
    else
        text = QString::fromStdString(code).toStdU16String();
    return QString::fromStdU16String(titled(text, display)).toStdString();
}

}  // namespace cobaltine
