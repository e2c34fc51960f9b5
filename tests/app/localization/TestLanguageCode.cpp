/*
 * Tests the two ways a language code is settled: offeredCode() accepts a stored code on an exact
 * match, and preferredCode() goes through the desktop's languages in order.
 */
#include <array>

#include <gtest/gtest.h>

#include "app/localization/LanguageCode.h"

namespace cobaltine {
namespace {

TEST(LanguageCode, AStoredCodeCountsOnlyWhenOfferedExactly) {
    EXPECT_EQ(offeredCode("ru"), "ru");
    EXPECT_EQ(offeredCode("zh-Hans"), "zh-Hans");
    // Neither case, region nor a missing script is forgiven: "zh-hans" and "zh" both fail although
    // "zh-Hans" is offered.
    for (const char* stored : {"pt", "EN", "en-US", "zh", "zh-hans", ""})
        EXPECT_EQ(offeredCode(stored), std::nullopt) << stored;
    EXPECT_EQ(offeredCode(std::nullopt), std::nullopt);
}

TEST(LanguageCode, TheFirstOfferedDesktopLanguageElseEnglish) {
    struct Case {
        QStringList uiLanguages;
        const char* expected;
    };
    // Regions count for Chinese: zh-CN and zh-SG give zh-Hans, while zh-TW is passed over and
    // fr-CA behind it gives "fr".
    const std::array cases{
        Case{{"de-DE", "en-US"}, "de"},
        Case{{"pt-BR", "it-IT", "fr"}, "it"},
        Case{{"ru"}, "ru"},
        Case{{"es-419"}, "es"},
        Case{{"zh-Hans-CN"}, "zh-Hans"},
        Case{{"zh-CN"}, "zh-Hans"},
        Case{{"zh-SG"}, "zh-Hans"},
        Case{{"zh-TW", "fr-CA"}, "fr"},
        Case{{"zh-Hant-HK"}, "en"},
        Case{{"pt-PT", "ja"}, "en"},
        Case{{}, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferredCode(c.uiLanguages), c.expected)
            << c.uiLanguages.join(",").toStdString();
}

}  // namespace
}  // namespace cobaltine
