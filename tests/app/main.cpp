// The app tests' entry point: one QApplication for every test, on the offscreen platform unless
// the caller chose another, so the tests need no display. Texts are looked up strictly: a key
// missing from the English table fails the test that shows it.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/localization/Language.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);

    // The shared language of every test: the built-in English table, numbers in English, and
    // user defaults of its own that no test reads.
    static QTemporaryDir folder;
    // A death test's child may end through quick_exit, which runs no destructor.
    std::at_quick_exit([] { folder.remove(); });
    // Qt's own settings (the file dialogs' QtProject.conf) are kept here too. Qt fixes their
    // folder at first use, so a test that names its own XDG_CONFIG_HOME for a while would have
    // them written into its removed folder later, making it anew in /tmp.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder.filePath("qt"));
    cobaltine::Defaults defaults(folder.path().toStdString());
    cobaltine::Language language(
        defaults, {.uiLanguages = {"en-US"}, .systemLocale = QLocale(QLocale::English)});
    cobaltine::Language::setShared(&language);
    cobaltine::Language::setMissingKeyHandler([](std::string_view key) {
        ADD_FAILURE() << "no English text for the key \"" << key << "\"";
    });

    int result = RUN_ALL_TESTS();
    cobaltine::Language::setShared(nullptr);
    return result;
}
