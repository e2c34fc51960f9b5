// The entry point of the virtual display's tests: one QApplication on the display xvfb-run gives
// (the X11 platform), and the built-in English table as the shared language.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/localization/Language.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir folder;
    cobaltine::Defaults defaults(folder.path().toStdString());
    cobaltine::Language language(
        defaults, {.uiLanguages = {"en-US"}, .systemLocale = QLocale(QLocale::English)});
    cobaltine::Language::setShared(&language);
    const int result = RUN_ALL_TESTS();
    cobaltine::Language::setShared(nullptr);
    return result;
}
