// The notice of a file the program cannot use, in the main window on an X display: a setting
// chosen while the settings folder cannot be written is named above the page the window shows,
// whichever it is, until a later save works.
#include <QApplication>
#include <QLocale>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app/Preferences.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Language.h"
#include "app/localization/Tr.h"
#include "app/panel/Notice.h"
#include "app/panel/PanelSource.h"
#include "app/platform/QtExecutor.h"
#include "app/window/MainView.h"
#include "app/window/SidebarSectionRow.h"
#include "peripherals/files/FindingFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/store/FakeKeyMapping.h"

namespace cobaltine {
namespace {

// The application on the display xvfb-run gives, for one test: none is made while one exists.
// Ended with the test, so that what it holds of the display and its fonts is let go.
struct OnTheDisplay {
    int argc = 1;
    char name[14] = "app_x11_tests";
    char* argv[2] = {name, nullptr};
    std::optional<QApplication> application;

    OnTheDisplay() {
        if (QApplication::instance() == nullptr) application.emplace(argc, argv);
    }
};

// The texts the notice shows, in order.
QStringList shownTexts(const Notice& notice) {
    QStringList texts;
    // KitLabel has no meta-object of its own: look among the notice's own widgets.
    for (const QWidget* child : notice.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (const auto* label = dynamic_cast<const KitLabel*>(child);
            label && label->isVisibleTo(&notice))
            texts << label->text();
    return texts;
}

TEST(FileNotice, ASettingThatCannotBeSavedIsNamedAboveEveryPageUntilASaveWorks) {
    const OnTheDisplay display;
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    testing::TemporaryFolder folder;
    // A file where the configuration folder should be: no setting can be saved.
    const auto blocker = folder.root() / "config";
    testing::writeFile(blocker, Bytes{'x'});
    Defaults defaults(blocker / "org.cobaltine.Cobaltine");
    Language language(defaults,
                      {.uiLanguages = {"en-US"}, .systemLocale = QLocale(QLocale::English)});
    Language* previous = Language::setShared(&language);
    QtExecutor executor;
    testing::FakeKeyMapping keyMapping;
    DeviceStore store(DeviceStore::Services{
        executor, defaults, std::make_shared<FindingFiles>(folder.store()),
        [] { return std::vector<std::shared_ptr<DeviceSource>>{}; }, keyMapping});
    AppState state(defaults);
    Preferences preferences(defaults, AutostartEntry(folder.root() / "autostart", "/bin/true"), {});
    {
        MainView main(panelSource(store, {}, {}, {}), state, MainPages{});
        main.resize(880, 540);
        main.show();
        QApplication::processEvents();
        ASSERT_NE(main.fileNotice(), nullptr);
        EXPECT_FALSE(main.fileNotice()->isVisible());

        // The window renders again when the files' faults change.
        int changes = 0;
        Tracking tracking = track([&] { main.render(); }, [&] { ++changes; });
        preferences.setLowBatteryThreshold(30);
        EXPECT_EQ(changes, 1);
        main.render();
        QApplication::processEvents();
        const QString unsaved =
            cobaltine::tr("file.settings.unsaved",
                          (blocker / "org.cobaltine.Cobaltine" / "defaults.json").string());
        EXPECT_TRUE(main.fileNotice()->isVisible());
        EXPECT_EQ(shownTexts(*main.fileNotice()), QStringList{unsaved});
        EXPECT_TRUE(unsaved.contains("defaults.json"));
        // Above the page, not inside it.
        EXPECT_FALSE(main.page()->isAncestorOf(main.fileNotice()));
        const Notice& notice = *main.fileNotice();
        EXPECT_LT(notice.mapTo(&main, QPoint(0, notice.height())).y(),
                  main.page()->mapTo(&main, QPoint()).y());

        // Another page: still there.
        main.sidebarContent()->sectionRow(MainSection::permissions)->click();
        QApplication::processEvents();
        EXPECT_EQ(main.pageSection(), MainSection::permissions);
        EXPECT_EQ(shownTexts(*main.fileNotice()), QStringList{unsaved});

        // Mended: the next change saves, and the notice goes.
        std::filesystem::remove(blocker);
        tracking = track([&] { main.render(); }, [&] { ++changes; });
        preferences.setLowBatteryThreshold(40);
        EXPECT_EQ(changes, 2);
        main.render();
        QApplication::processEvents();
        EXPECT_FALSE(main.fileNotice()->isVisible());
        EXPECT_EQ(Defaults(blocker / "org.cobaltine.Cobaltine")
                      .integer(Preferences::lowBatteryThresholdKey),
                  40);
    }
    Language::setShared(previous);
}

}  // namespace
}  // namespace cobaltine
