// The permissions page over fake checks: the rows and their labels, what each request asks and
// which help it shows, and the flags that change only when the application becomes active again.
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>
#include <vector>

#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/window/PermissionsView.h"

using namespace cobaltine;

namespace {

using Permission = PermissionsViewModel::Permission;
using Pane = SystemSettings::Pane;
using Access = SystemPermissions::BluetoothAccess;

// What the checks answer and what the requests did.
struct PermissionChecks {
    bool inputMonitoring = false;
    bool accessibility = false;
    Access bluetooth = Access::undetermined;
    // What the Bluetooth request leaves the access at.
    std::optional<Access> bluetoothAfterRequest = {};
    std::vector<std::string> calls = {};
    std::vector<Pane> help = {};

    SystemPermissions permissions() {
        return {
            .isInputMonitoringGranted = [this] { return inputMonitoring; },
            .isAccessibilityGranted = [this] { return accessibility; },
            .bluetoothAccess = [this] { return bluetooth; },
            .requestInputMonitoring = [this] { calls.push_back("input monitoring"); },
            .requestBluetoothAccess =
                [this] {
                    calls.push_back("bluetooth");
                    if (bluetoothAfterRequest) bluetooth = *bluetoothAfterRequest;
                },
            .recheckAccess = [this] { calls.push_back("recheck"); },
            .showHelp = [this](Pane pane) { help.push_back(pane); },
        };
    }
};

}  // namespace

// Input monitoring shows its own state: the remapper's access does not include it.
TEST(PermissionsViewModel, InputMonitoringShowsItsOwnStateBesideAccessibility) {
    const struct {
        bool inputMonitoring, accessibility;
        bool inputGranted;
        std::string inputLabel;
    } rows[] = {
        {true, true, true, "permission.granted"},
        {true, false, true, "permission.granted"},
        // Accessibility alone leaves input monitoring to be asked for.
        {false, true, false, "permission.granted"},
        {false, false, false, "permission.granted"},
    };
    for (const auto& row : rows) {
        PermissionChecks checks{.inputMonitoring = row.inputMonitoring,
                                .accessibility = row.accessibility};
        const PermissionsViewModel model(checks.permissions());
        const auto shown = model.rows();
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0].permission, Permission::inputMonitoring);
        EXPECT_EQ(shown[0].titleKey, "permission.input");
        EXPECT_EQ(shown[0].isGranted, row.inputGranted);
        EXPECT_EQ(shown[0].grantedLabelKey, row.inputLabel);
        EXPECT_EQ(shown[1],
                  (PermissionsViewModel::Row{Permission::accessibility, "permission.accessibility",
                                             row.accessibility, "permission.granted"}));
        EXPECT_EQ(shown[2].titleKey, "permission.bluetooth");
    }
}

TEST(PermissionsViewModel, BluetoothCountsAsGrantedOnlyWhenGranted) {
    for (const auto& [access, granted] :
         {std::pair{Access::granted, true}, std::pair{Access::denied, false},
          std::pair{Access::undetermined, false}}) {
        PermissionChecks checks{.bluetooth = access};
        EXPECT_EQ(PermissionsViewModel(checks.permissions()).hasBluetooth(), granted);
    }
}

TEST(PermissionsViewModel, RequestsAskAndShowTheirHelpAsEachPermissionNeeds) {
    PermissionChecks checks;
    PermissionsViewModel model(checks.permissions());
    // Input monitoring and accessibility show their help every time they are asked.
    for (int i = 0; i < 2; ++i) {
        model.request(Permission::inputMonitoring);
        model.request(Permission::accessibility);
    }
    EXPECT_EQ(checks.help, (std::vector<Pane>{Pane::inputMonitoring, Pane::accessibility,
                                              Pane::inputMonitoring, Pane::accessibility}));
    EXPECT_EQ(checks.calls, (std::vector<std::string>{"input monitoring", "recheck",
                                                      "input monitoring", "recheck"}));

    // Bluetooth: the store asks; only a refusal read afterwards shows the help.
    checks.help.clear();
    checks.calls.clear();
    model.request(Permission::bluetooth);
    EXPECT_EQ(checks.calls, std::vector<std::string>{"bluetooth"});
    EXPECT_TRUE(checks.help.empty());
    checks.bluetoothAfterRequest = Access::denied;
    model.request(Permission::bluetooth);
    EXPECT_EQ(checks.help, std::vector<Pane>{Pane::bluetooth});
    checks.bluetoothAfterRequest = Access::granted;
    model.request(Permission::bluetooth);
    EXPECT_EQ(checks.help.size(), 1u);
    // Asking changes no flag: the next activation does.
    EXPECT_FALSE(model.hasBluetooth());
    model.recheck();
    EXPECT_TRUE(model.hasBluetooth());
}

TEST(PermissionsView, ARowTurnsIntoTheCheckmarkLabelOnlyAtTheNextActivation) {
    PermissionChecks checks{.accessibility = true};
    PermissionsView view(checks.permissions());
    const auto& rows = view.rowControls();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_NE(rows[0].request, nullptr);
    EXPECT_EQ(rows[0].request->text(), cobaltine::tr("permission.request"));
    EXPECT_EQ(rows[0].granted, nullptr);
    ASSERT_NE(rows[1].granted, nullptr);
    EXPECT_EQ(rows[1].granted->text(), cobaltine::tr("permission.granted"));

    rows[0].request->click();
    EXPECT_EQ(checks.help, std::vector<Pane>{Pane::inputMonitoring});
    checks.inputMonitoring = true;  // granted meanwhile
    ASSERT_NE(view.rowControls()[0].request, nullptr);
    view.recheck();
    ASSERT_EQ(view.rowControls()[0].request, nullptr);
    ASSERT_NE(view.rowControls()[0].granted, nullptr);
    EXPECT_EQ(view.rowControls()[0].granted->text(), cobaltine::tr("permission.granted"));
}
