// What the panel shows: the shown device, message cards, summary rows, battery, profiles, the
// error lines, the update notice and the footer.
#include <gtest/gtest.h>

#include "app/panel/PanelModel.h"

namespace cobaltine {
namespace {

// Checks what PanelModel works out from its inputs, without building a widget. Each test fills
// only the input fields it needs, leaves the others at their defaults, builds a model and reads
// its answers back. Texts come back mostly as keys, so the expectations hold in whatever language
// is shown. The device made here is the shared starting point: a mouse with an input layout but no
// firmware, battery or profiles, which the tests add or take away on their own copy.
DeviceStore::Device panelMouse() {
    DeviceStore::Device device;
    device.id = "hid.1";
    device.name = "Mouse";
    device.kind = PeripheralKind::mouse;
    device.state.inputs = InputLayout({.slots = {1, 2}});
    return device;
}

TEST(PanelModel, ShownDeviceAndMessages) {
    const PanelModel none({});
    EXPECT_EQ(none.shown(), std::nullopt);
    EXPECT_EQ(none.message(),
              (PanelModel::Message{"device.none.title", true, "device.none.detail"}));

    // The title here is the device's own name, passed through unchanged with its markup
    // characters, and the flag is false, whereas the key used as a title above comes with true.
    const PanelModel gone({.idle = DeviceStore::Status::unresponsive("Deck <b>")});
    EXPECT_EQ(gone.message(), (PanelModel::Message{"Deck <b>", false, "device.unresponsive"}));

    // Idle connected: shown like a selected device, but no inputs button, and its cards and
    // profile row disabled since no setter would reach it.
    const PanelModel idle({.idle = DeviceStore::Status::connected(panelMouse())});
    // A fatal check, since the expectations below make sense only when a device is shown.
    ASSERT_TRUE(idle.shown());
    EXPECT_EQ(idle.message(), std::nullopt);
    EXPECT_FALSE(idle.isShownSelected());
    EXPECT_EQ(idle.inputsButton(), std::nullopt);
    EXPECT_FALSE(idle.areCardsEnabled());
    EXPECT_FALSE(idle.isProfileRowEnabled());
    EXPECT_EQ(idle.cardsOpacity(), 1.0);

    const PanelModel selected({.selected = panelMouse()});
    EXPECT_EQ(selected.inputsButton(), InputsEntry::mouseButtons);
    EXPECT_TRUE(selected.areCardsEnabled());
    EXPECT_TRUE(selected.isProfileRowEnabled());

    // Busy dims the cards to 0.4 as well as disabling them, while the idle device above has
    // disabled cards at full opacity, so opacity can't be derived from the enabled state. The
    // profile row stays usable.
    const PanelModel busy({.selected = panelMouse(), .isBusy = true});
    EXPECT_FALSE(busy.areCardsEnabled());
    EXPECT_TRUE(busy.isProfileRowEnabled());
    EXPECT_EQ(busy.cardsOpacity(), 0.4);
}

TEST(PanelModel, SummaryBatteryAndProfiles) {
    DeviceStore::Device device = panelMouse();
    EXPECT_TRUE(PanelModel({.selected = device}).summaryRows().empty());
    EXPECT_EQ(PanelModel({.selected = device}).battery(), std::nullopt);
    EXPECT_EQ(PanelModel({.selected = device}).profiles(), std::nullopt);

    device.firmware = "1.02";
    device.battery = BatteryStatus{.percent = 57, .isCharging = std::nullopt};
    device.state.profiles =
        ProfileState::derive(2, {1, 2, 3}, std::vector<int>{1, 2, 3, 4}, false, false, false, 1);
    const PanelModel model({.selected = device});
    EXPECT_EQ(model.summaryRows(),
              (std::vector<std::pair<std::string, std::string>>{{"label.firmware", "1.02"}}));
    // An unknown charging state counts as not charging: 57 with nullopt gives 57, false and the
    // plain percent text.
    EXPECT_EQ(model.battery(), (PanelModel::Battery{57, false, "unit.percent.value"}));
    const auto profiles = model.profiles();
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(profiles);
    EXPECT_EQ(profiles->active, 2);
    ASSERT_FALSE(profiles->options.empty());
    EXPECT_EQ(profiles->options.front().number, 1);
    EXPECT_EQ(profiles->options.front().label, CardText::key("profile.default"));
    // Starts at 1 because the first option carries the default profile's key instead of its
    // number.
    for (std::size_t i = 1; i < profiles->options.size(); ++i) {
        EXPECT_EQ(profiles->options[i].label, CardText::digits(profiles->options[i].number));
    }

    device.battery->isCharging = true;
    EXPECT_EQ(PanelModel({.selected = device}).battery(),
              (PanelModel::Battery{57, true, "battery.charging"}));
}

TEST(PanelModel, ErrorLinesRestoreUpdateAndFooter) {
    DeviceStore::Device device = panelMouse();
    device.state.unreadable = {Capability::power};
    const PanelModel damaged({.selected = device, .notice = "change.damaged", .canRestore = false});
    EXPECT_TRUE(damaged.showsUnreadable());
    EXPECT_EQ(damaged.noticeKey(), "change.damaged");
    EXPECT_EQ(damaged.restoreTarget(), std::nullopt);  // only the red text

    const PanelModel restorable(
        {.selected = device, .notice = "change.damaged", .canRestore = true});
    // The target is the device's first section, or inputs when its state lists none, so the
    // expectation follows the same fallback.
    EXPECT_EQ(restorable.restoreTarget(),
              MainSection::device(device.state.sections().empty() ? DeviceSection::inputs
                                                                  : device.state.sections()[0]));
    // Being able to restore is not enough: with the same device and canRestore still true, a
    // different notice offers no target.
    const PanelModel otherNotice(
        {.selected = device, .notice = "change.failed", .canRestore = true});
    EXPECT_EQ(otherNotice.restoreTarget(), std::nullopt);

    // An update without a device; no remapper, no software button.
    const PanelModel update({.availableUpdate = "2.1"});
    EXPECT_EQ(update.availableUpdate(), "2.1");
    EXPECT_FALSE(update.hasSoftwareButton());
    EXPECT_EQ(update.inputsButton(), std::nullopt);
    EXPECT_TRUE(PanelModel({.isRemapperEnabled = true}).hasSoftwareButton());

    DeviceStore::Device noInputs = panelMouse();
    // Still a selected mouse, so the missing layout alone takes the button away.
    noInputs.state.inputs.reset();
    EXPECT_EQ(PanelModel({.selected = noInputs}).inputsButton(), std::nullopt);
}

}  // namespace
}  // namespace cobaltine
