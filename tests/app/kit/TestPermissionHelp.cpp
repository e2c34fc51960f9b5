// The permission help: each pane's own text, the udev rule where it is found, and one window.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/kit/PermissionHelp.h"
#include "app/localization/Tr.h"

namespace cobaltine {
namespace {

using HelpPane = SystemSettings::Pane;

// Gives a test its own empty copies of the udev rule folders. The temporary directory is deleted
// with this object, so the paths are valid only while it lives. The order of the list matters to
// the tests, which pick a folder by index.
struct HelpRuleFolders {
    QTemporaryDir root;
    std::vector<std::filesystem::path> folders;

    HelpRuleFolders() {
        // The names have no leading slash on purpose: joining an absolute path would drop the
        // temporary root and point at the real system folders.
        for (const char* folder :
             {"etc/udev/rules.d", "usr/lib/udev/rules.d", "lib/udev/rules.d"}) {
            folders.push_back(std::filesystem::path(root.path().toStdString()) / folder);
            std::filesystem::create_directories(folders.back());
        }
    }
};

TEST(PermissionHelp, EachPaneShowsItsOwnTextNamingTheRuleWhereItIsFound) {
    HelpRuleFolders none;
    // Without a rule file, the input monitoring and accessibility panes explain how to install it.
    // Bluetooth has one text with or without the rule.
    EXPECT_EQ(PermissionHelp::text(HelpPane::inputMonitoring, none.folders),
              cobaltine::tr("permission.help.Privacy_ListenEvent.install"));
    EXPECT_EQ(PermissionHelp::text(HelpPane::accessibility, none.folders),
              cobaltine::tr("permission.help.Privacy_Accessibility.install"));
    EXPECT_EQ(PermissionHelp::text(HelpPane::bluetooth, none.folders),
              cobaltine::tr("permission.help.Privacy_Bluetooth"));

    HelpRuleFolders packaged;
    // The rule goes into the second folder, so the search has to continue past an empty first one.
    const auto rule = packaged.folders[1] / PermissionHelp::ruleName;
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // text is asked for.
    std::ofstream(rule) << "# rule\n";
    EXPECT_EQ(PermissionHelp::text(HelpPane::inputMonitoring, packaged.folders),
              cobaltine::tr("permission.help.Privacy_ListenEvent", rule.string()));
    EXPECT_TRUE(PermissionHelp::text(HelpPane::accessibility, packaged.folders)
                    .contains(QString::fromStdString(rule.string())));
    EXPECT_EQ(PermissionHelp::text(HelpPane::bluetooth, packaged.folders),
              cobaltine::tr("permission.help.Privacy_Bluetooth"));
}

TEST(PermissionHelp, OpeningAPaneTwiceShowsItTwiceInOneWindow) {
    std::vector<HelpPane> shown;
    // Records the pane in place of opening a window, which lets the test count the calls.
    const SystemSettings::ShowHelp counting = [&shown](HelpPane pane) { shown.push_back(pane); };
    SystemSettings::open(HelpPane::inputMonitoring, counting);
    SystemSettings::open(HelpPane::inputMonitoring, counting);
    EXPECT_EQ(shown, (std::vector<HelpPane>{HelpPane::inputMonitoring, HelpPane::inputMonitoring}));

    HelpRuleFolders none;
    PermissionHelp::present(HelpPane::inputMonitoring, none.folders);
    PermissionHelp* window = PermissionHelp::current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    PermissionHelp::present(HelpPane::bluetooth, none.folders);
    // The second call must reuse the window and replace its text, not open another beside it.
    EXPECT_EQ(PermissionHelp::current(), window);
    EXPECT_EQ(window->shownText(), cobaltine::tr("permission.help.Privacy_Bluetooth"));
    // No local object owns the window, so it is closed by hand and does not stay open after the
    // test.
    window->close();
}

// The window closes by its button and by Escape; the install commands trigger uinput too.
TEST(PermissionHelp, TheWindowClosesByItsButtonOrEscapeAndNamesEveryTrigger) {
    HelpRuleFolders none;
    const QString install = PermissionHelp::text(HelpPane::accessibility, none.folders);
    EXPECT_TRUE(install.contains("--sysname-match=uinput")) << install.toStdString();
    for (const bool byEscape : {false, true}) {
        PermissionHelp::present(HelpPane::accessibility, none.folders);
        // A QPointer turns null when its object is destroyed, which tells a deleted window from a
        // merely hidden one.
        QPointer<PermissionHelp> window = PermissionHelp::current();
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->closeButton()->text(), cobaltine::tr("permission.help.close"));
        if (byEscape) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent to the button as if it had the focus. It does not use Escape, so Qt hands the
            // key press on to its parents and it reaches the window.
            QApplication::sendEvent(window->closeButton(), &escape);
        } else {
            window->closeButton()->click();
        }
        // No event loop runs here, so deferred deletions have to be carried out explicitly before
        // the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << byEscape;
    }
}

}  // namespace
}  // namespace cobaltine
