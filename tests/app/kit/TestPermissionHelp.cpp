// The permission help: each pane's own text, the udev rule where it is found, and one window.
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/kit/PermissionHelp.h"
#include "app/localization/Tr.h"

namespace cobaltine {
namespace {

using Pane = SystemSettings::Pane;

struct RuleFolders {
    QTemporaryDir root;
    std::vector<std::filesystem::path> folders;

    RuleFolders() {
        for (const char* folder : {"etc/udev/rules.d", "usr/lib/udev/rules.d", "lib/udev/rules.d"}) {
            folders.push_back(std::filesystem::path(root.path().toStdString()) / folder);
            std::filesystem::create_directories(folders.back());
        }
    }
};

TEST(PermissionHelp, EachPaneShowsItsOwnTextNamingTheRuleWhereItIsFound) {
    RuleFolders none;
    EXPECT_EQ(PermissionHelp::text(Pane::inputMonitoring, none.folders),
              cobaltine::tr("permission.help.Privacy_ListenEvent.install"));
    EXPECT_EQ(PermissionHelp::text(Pane::accessibility, none.folders),
              cobaltine::tr("permission.help.Privacy_Accessibility.install"));
    EXPECT_EQ(PermissionHelp::text(Pane::bluetooth, none.folders),
              cobaltine::tr("permission.help.Privacy_Bluetooth"));

    RuleFolders packaged;
    const auto rule = packaged.folders[1] / PermissionHelp::ruleName;
    std::ofstream(rule) << "# rule\n";
    EXPECT_EQ(PermissionHelp::text(Pane::inputMonitoring, packaged.folders),
              cobaltine::tr("permission.help.Privacy_ListenEvent", rule.string()));
    EXPECT_TRUE(PermissionHelp::text(Pane::accessibility, packaged.folders)
                    .contains(QString::fromStdString(rule.string())));
    EXPECT_EQ(PermissionHelp::text(Pane::bluetooth, packaged.folders),
              cobaltine::tr("permission.help.Privacy_Bluetooth"));
}

TEST(PermissionHelp, OpeningAPaneTwiceShowsItTwiceInOneWindow) {
    std::vector<Pane> shown;
    const SystemSettings::ShowHelp counting = [&shown](Pane pane) { shown.push_back(pane); };
    SystemSettings::open(Pane::inputMonitoring, counting);
    SystemSettings::open(Pane::inputMonitoring, counting);
    EXPECT_EQ(shown, (std::vector<Pane>{Pane::inputMonitoring, Pane::inputMonitoring}));

    RuleFolders none;
    PermissionHelp::present(Pane::inputMonitoring, none.folders);
    PermissionHelp* window = PermissionHelp::current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    PermissionHelp::present(Pane::bluetooth, none.folders);
    EXPECT_EQ(PermissionHelp::current(), window);
    EXPECT_EQ(window->shownText(), cobaltine::tr("permission.help.Privacy_Bluetooth"));
    window->close();
}

}  // namespace
}  // namespace cobaltine
