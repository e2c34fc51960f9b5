/*
 * Maps stored codes and desktop language tags onto the offered codes. A stored code must match
 * exactly, while a desktop tag is read through `QLocale`, so regional forms match too.
 * `preferredCode` takes the first tag that maps and falls back to English.
 */
#include "app/localization/LanguageCode.h"

#include <QLocale>

namespace cobaltine {

std::optional<std::string> offeredCode(std::optional<std::string_view> stored) {
    if (!stored) return std::nullopt;
    for (const auto& language : offeredLanguages)
        if (language.code == *stored) return std::string(language.code);
    return std::nullopt;
}

namespace {

// Only the language counts outside Chinese: "de-AT" and "de-CH" both give "de".
std::optional<std::string_view> offeredFor(const QString& tag) {
    QLocale locale(tag);
    switch (locale.language()) {
        case QLocale::Spanish:
            return "es";
        case QLocale::English:
            return "en";
        case QLocale::French:
            return "fr";
        case QLocale::German:
            return "de";
        case QLocale::Italian:
            return "it";
        case QLocale::Russian:
            return "ru";
        case QLocale::Chinese: {
            // QLocale fills in the likely script and territory of a bare tag ("zh" reads as
            // simplified Chinese in China), so "zh-TW" and "zh-Hant" are left out.
            bool isSimplified = locale.script() == QLocale::SimplifiedHanScript ||
                                locale.territory() == QLocale::China ||
                                locale.territory() == QLocale::Singapore;
            if (isSimplified) return "zh-Hans";
            // None here lets `preferredCode` go on to the next tag: "zh-TW" followed by "fr" gives
            // "fr", not English.
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string preferredCode(const QStringList& uiLanguages) {
    for (const auto& tag : uiLanguages)
        if (auto code = offeredFor(tag)) return std::string(*code);
    return std::string(englishCode);
}

}  // namespace cobaltine
