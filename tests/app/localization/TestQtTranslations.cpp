// Qt's own texts (the file dialog's labels, the standard buttons) follow the interface language.
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/localization/Language.h"
#include "app/localization/QtTranslations.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine {
namespace {

struct QtText {
    const char* context;
    const char* source;
};

// What the save dialog and the confirmations show of Qt's own.
constexpr QtText qtDialogTexts[] = {
    {"QPlatformTheme", "Save"},     {"QPlatformTheme", "Cancel"},      {"QFileDialog", "Look in:"},
    {"QFileDialog", "File &name:"}, {"QFileDialog", "Files of type:"},
};

// Every offered language but English brings Qt's texts in that language; going back to English
// takes them away again.
TEST(QtTranslations, QtsDialogTextsFollowEveryOfferedLanguage) {
    QtTranslations texts;
    for (const auto& [code, name] : Language::names) {
        const bool isEnglish = code == "en";
        EXPECT_EQ(texts.use(code), !isEnglish) << code;
        for (const auto& [context, source] : qtDialogTexts) {
            const QString shown = QCoreApplication::translate(context, source);
            if (isEnglish)
                EXPECT_EQ(shown, QString::fromUtf8(source)) << code << " " << source;
            else
                EXPECT_NE(shown, QString::fromUtf8(source)) << code << " " << source;
        }
    }
    ASSERT_TRUE(texts.use("de"));
    QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    EXPECT_FALSE(texts.use("en"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

// A folder without the language's catalogue leaves Qt's texts in English; ending the instance
// takes its catalogue out of the application.
TEST(QtTranslations, AMissingCatalogueOrAnEndedInstanceLeavesQtsTextsInEnglish) {
    testing::TemporaryFolder empty;
    {
        QtTranslations missing(QString::fromStdString(empty.root().string()));
        EXPECT_FALSE(missing.use("de"));
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  QStringLiteral("Cancel"));
    }
    {
        QtTranslations german;
        ASSERT_TRUE(german.use("de"));
    }
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

}  // namespace
}  // namespace cobaltine
