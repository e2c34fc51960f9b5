/*
 * Checks how the hosts of a device become rows, buttons and confirmations, first in
 * `HostsCardModel` and then in the `HostsCard` widget. The model turns a `HostState` into rows,
 * and pressing a button yields either a `StoreAction` to perform at once or a question that yields
 * the action when accepted. The widget tests click real buttons and read the actions collected by
 * the fixture. Most tests share the three hosts of `threeHosts`, where row 1 is the phone and has
 * the most buttons.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QMessageBox>
#include <QPushButton>

#include "app/localization/Language.h"
#include "app/localization/Tr.h"
#include "app/window/HostsCard.h"
#include "app/window/HostsCardModel.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine {
namespace {

using HostsModel = HostsCardModel;
using enum HostAction;
using Consequence = HostConsequence;

// Shortens the expected texts: a key with an optional number, compared as a whole with what the
// model returns.
CardText key(std::string k, std::optional<long long> argument = {}) {
    return CardText::key(std::move(k), argument);
}

// The two flags at the end are "is this computer" and "is connected", in that order.
Host host(std::string id, std::optional<std::string> name, std::optional<int> slot, bool isThis,
          bool isConnected) {
    return {HostID(std::move(id)), std::move(name), slot, isThis, isConnected};
}

// This computer, a connected phone in slot 2, and an unnamed disconnected laptop; the device
// lists its actions in no particular order.
HostState threeHosts(std::set<HostAction> actions = {remove, disconnect, switchTo, connect}) {
    // The order of the hosts is relied on throughout: row 0 is this computer, row 1 the phone and
    // row 2 the laptop. The 3 is the number of slots, not of hosts.
    return {{host("mac", "Desk", 1, true, true), host("phone", std::nullopt, 2, false, true),
             host("laptop", std::nullopt, std::nullopt, false, false)},
            3,
            std::move(actions)};
}

// Reduces a row to its actions in button order, so that one comparison checks both which are
// present and their order.
std::vector<HostAction> actionsOf(const HostsModel::Row& row) {
    std::vector<HostAction> actions;
    for (const auto& b : row.buttons)
        actions.push_back(b.action);
    return actions;
}

TEST(HostsCardModel, RowsNamesStatesAndButtonOrder) {
    const auto rows = HostsModel::rows(threeHosts());
    ASSERT_EQ(rows.size(), 3u);
    // Named, then slot 2, then neither name nor slot.
    EXPECT_EQ(rows[0].name, (CardText{CardText::Kind::plain, "Desk", std::nullopt}));
    // The phone has no name, so its slot number stands in: "hosts.slot" with 2.
    EXPECT_EQ(rows[1].name, key("hosts.slot", 2));
    EXPECT_EQ(rows[2].name, key("hosts.unnamed"));
    // This computer reads "this" although it is connected too.
    EXPECT_EQ(rows[0].state, key("hosts.this"));
    EXPECT_EQ(rows[1].state, key("hosts.connected"));
    EXPECT_EQ(rows[2].state, key("hosts.disconnected"));
    // This computer has no action; the others in the fixed order, only as allowed (connecting the
    // laptop is refused while the phone holds the connection).
    EXPECT_TRUE(rows[0].buttons.empty());
    // The phone is connected, so `connect` is missing although the device offers it.
    EXPECT_EQ(actionsOf(rows[1]), (std::vector{switchTo, disconnect, remove}));
    // The laptop is not connected, so `disconnect` is missing as well.
    EXPECT_EQ(actionsOf(rows[2]), (std::vector{switchTo, remove}));
    EXPECT_EQ(rows[1].buttons[0].title, key("hosts.switchTo"));
    // Removing and switching carry a consequence, and that is what later makes `press` ask first.
    // Disconnecting carries none.
    EXPECT_EQ(rows[1].buttons[0].consequence, Consequence::leavesThisComputer);
    EXPECT_EQ(rows[1].buttons[1].consequence, Consequence::none);
    EXPECT_EQ(rows[1].buttons[2].consequence, Consequence::forgetsHost);
}

TEST(HostsCardModel, ConnectComesFirstAndOnlyOfferedActionsShow) {
    // The second host is not connected and no other host besides this computer is, so `connect` is
    // offered here, unlike for the laptop above.
    HostState state{{host("mac", "Desk", 1, true, true), host("tv", "Den", 2, false, false)},
                    std::nullopt,
                    {remove, connect}};
    EXPECT_EQ(actionsOf(HostsModel::rows(state)[1]), (std::vector{connect, remove}));
    // With an unknown slot count there is no line at all, rather than one saying zero.
    EXPECT_EQ(HostsModel::slotsLine(state), std::nullopt);
    EXPECT_EQ(HostsModel::slotsLine(threeHosts()), key("hosts.slots", 3));
    // Without a host marked as this computer no action is offered: rows show only their texts.
    state.hosts[0].isThis = false;
    // The model cannot tell which row is this computer once the mark is gone, so it must not offer
    // an action that could hit it.
    for (const auto& row : HostsModel::rows(state))
        EXPECT_TRUE(row.buttons.empty());
}

// One slot reads in the singular in every language; more read as before.
TEST(HostsCardModel, OneSlotReadsInTheSingularInEveryLanguage) {
    // The language is kept in defaults inside a temporary folder, so the changes of code below
    // stay within the test.
    testing::TemporaryFolder folder;
    Defaults defaults(folder.root());
    Language language(defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()});
    Language* previous = Language::setShared(&language);
    // Each entry holds the expected text for 1 and for 3 slots. Italian changes nothing but the
    // number, while Russian puts it after the words.
    const std::map<std::string, std::pair<std::string, std::string>> shown{
        {"en", {"1 host slot", "3 host slots"}},
        {"de", {"1 Host-Platz", "3 Host-Plätze"}},
        {"fr", {"1 emplacement d’hôte", "3 emplacements d’hôte"}},
        {"es", {"1 ranura de equipo", "3 ranuras de equipo"}},
        {"it", {"1 slot per host", "3 slot per host"}},
        {"ru", {"Слот хоста: 1", "Слотов хостов: 3"}},
        {"zh-Hans", {"1 个主机槽位", "3 个主机槽位"}},
    };
    // A missing line becomes an empty string, which matches none of the expected texts and so
    // fails the comparison.
    const auto text = [](const std::optional<CardText>& line) {
        return line ? cobaltine::tr(line->text, *line->argument).toStdString() : std::string();
    };
    HostState state = threeHosts();
    // The loop runs over the program's own language list. A language added there without an entry
    // in `shown` makes `at` throw, so the test cannot silently skip it.
    for (const auto& [code, name] : Language::names) {
        language.setCode(std::string(code));
        state.slots = 1;
        const std::string one = text(HostsModel::slotsLine(state));
        state.slots = 3;
        const std::string three = text(HostsModel::slotsLine(state));
        EXPECT_EQ(std::pair(one, three), shown.at(std::string(code))) << code;
    }
    // The local language is about to be destroyed, so the shared pointer must not be left on it.
    Language::setShared(previous);
}

TEST(HostsCardModel, PressPerformsOrAsks) {
    const auto state = threeHosts();
    // A reference into `state`, which therefore has to stay unchanged for the rest of the test.
    const Host& phone = state.hosts[1];
    const auto rows = HostsModel::rows(state);
    // A case with `perform` set must act at once and ask nothing; a case without it must ask,
    // using the two keys.
    struct Case {
        HostAction action;
        std::optional<StoreAction> perform;
        std::string titleKey, messageKey;
    };
    const std::vector<Case> cases{
        {disconnect, StoreAction::PerformHost{disconnect, phone.id, Consequence::none}, "", ""},
        {switchTo, std::nullopt, "hosts.confirm.leave", "hosts.leave.detail"},
        {remove, std::nullopt, "hosts.confirm.forget", "hosts.forget.detail"},
    };
    for (const auto& c : cases) {
        // The phone's row has buttons for all three actions, as the first test shows, so the
        // search always finds one.
        const auto& button =
            *std::ranges::find(rows[1].buttons, c.action, &HostsModel::Button::action);
        const auto pressed = HostsModel::press(phone, button);
        EXPECT_EQ(pressed.perform, c.perform) << toText(c.action);
        if (c.perform) {
            EXPECT_FALSE(pressed.ask);
            continue;
        }
        ASSERT_TRUE(pressed.ask);
        EXPECT_EQ(pressed.ask->titleKey(), c.titleKey);
        EXPECT_EQ(pressed.ask->hostName(), key("hosts.slot", 2));
        EXPECT_EQ(pressed.ask->message(), key(c.messageKey));
        // The confirming button repeats the action's own title: for `remove` the key is
        // "hosts.remove".
        EXPECT_EQ(pressed.ask->confirmTitle(), key("hosts." + std::string(toText(c.action))));
        // Accepting must give the action for the same host, with the consequence the button
        // carried when it was pressed.
        EXPECT_EQ(pressed.ask->accept(),
                  StoreAction(StoreAction::PerformHost{c.action, phone.id, button.consequence}));
    }
}

TEST(HostsCardModel, ConnectWithoutConsequenceActsAtOnce) {
    const HostState state{{host("mac", "Desk", 1, true, true), host("tv", "Den", 2, false, false)},
                          std::nullopt,
                          {connect}};
    const auto rows = HostsModel::rows(state);
    // `at` throws if the row has no button, so a missing `connect` fails the test clearly.
    const auto pressed = HostsModel::press(state.hosts[1], rows[1].buttons.at(0));
    EXPECT_EQ(pressed.perform,
              StoreAction(StoreAction::PerformHost{connect, state.hosts[1].id, Consequence::none}));
    EXPECT_FALSE(pressed.ask);
}

// The widget, with texts shown as their keys.
struct HostsCardWidget : ::testing::Test {
    std::vector<StoreAction> actions;
    CardEnvironment environment{.translate = keyTranslator(),
                                .kitText = {},
                                .requestPermission = {},
                                .perform = [this](const StoreAction& a) { actions.push_back(a); }};
    std::optional<std::string> selected = "hid.1";
    ReadSelection selection = [this] { return selected; };
};

// Counts the horizontal lines among all frames below the card, at whatever depth.
long dividers(const QWidget& card) {
    return std::ranges::count_if(card.findChildren<QFrame*>(),
                                 [](QFrame* f) { return f->frameShape() == QFrame::HLine; });
}

TEST_F(HostsCardWidget, DividersButtonsAndBusy) {
    HostsCard card(threeHosts(), true, environment, selection);
    // Dividers stand between rows only: three hosts give two and, further down, one host gives
    // none.
    EXPECT_EQ(dividers(card), 2);
    // There is an entry for each host, also for this computer, whose list is empty. That keeps
    // index 1 on the phone.
    ASSERT_EQ(card.buttons().size(), 3u);
    EXPECT_EQ(card.buttons()[1][0]->text(), "hosts.switchTo");
    EXPECT_TRUE(card.buttons()[1][0]->isEnabled());

    HostsCard one({{host("mac", "Desk", 1, true, true)}, std::nullopt, {}}, true, environment,
                  selection);
    EXPECT_EQ(dividers(one), 0);

    // The second argument is false here: the buttons are still there, but none can be pressed.
    HostsCard busy(threeHosts(), false, environment, selection);
    for (const auto& row : busy.buttons())
        for (auto* button : row)
            EXPECT_FALSE(button->isEnabled());
}

// Finds a button by its role, because the order in `buttons()` need not follow the order in which
// they were added. Gives null if there is none.
QAbstractButton* withRole(const QMessageBox& alert, QMessageBox::ButtonRole role) {
    for (auto* button : alert.buttons())
        if (alert.buttonRole(button) == role) return button;
    return nullptr;
}

TEST_F(HostsCardWidget, ConfirmCancelAndImmediateActions) {
    const auto state = threeHosts();
    HostsCard card(state, true, environment, selection);
    // Disconnect acts at once.
    card.buttons()[1][1]->click();
    EXPECT_EQ(actions, (std::vector<StoreAction>{StoreAction::PerformHost{
                           disconnect, state.hosts[1].id, Consequence::none}}));
    // An action without a consequence must leave no alert behind.
    EXPECT_EQ(card.alert(), nullptr);

    // Remove asks; cancelling performs nothing.
    card.buttons()[1][2]->click();
    ASSERT_NE(card.alert(), nullptr);
    EXPECT_EQ(card.alert()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card.alert()->informativeText(), "hosts.forget.detail");
    // The confirming button has the destructive role, and the tests below find it by that for
    // switching too.
    auto* confirm = withRole(*card.alert(), QMessageBox::DestructiveRole);
    auto* cancel = withRole(*card.alert(), QMessageBox::RejectRole);
    ASSERT_EQ(card.alert()->buttons().size(), 2);
    ASSERT_TRUE(confirm && cancel);
    EXPECT_EQ(confirm->text(), "hosts.remove");
    EXPECT_EQ(cancel->text(), "updates.cancel");
    cancel->click();
    // Both the alert and the question behind it must be gone, otherwise a later confirmation could
    // act on an old question.
    EXPECT_EQ(card.alert(), nullptr);
    EXPECT_FALSE(card.asking());
    // Still only the disconnect from before.
    EXPECT_EQ(actions.size(), 1u);

    // Switching asks, and confirming hands on the consequence that was shown.
    card.buttons()[1][0]->click();
    ASSERT_NE(card.alert(), nullptr);
    withRole(*card.alert(), QMessageBox::DestructiveRole)->click();
    // `back` is the second action now. The consequence goes along with it, so the receiver knows
    // what the user agreed to.
    EXPECT_EQ(actions.back(), StoreAction(StoreAction::PerformHost{
                                  switchTo, state.hosts[1].id, Consequence::leavesThisComputer}));
    EXPECT_FALSE(card.asking());
}

// The host actions go to the selected device: confirmed after the selection moved to another
// device, the alert performs nothing; confirmed for the same device, it performs the action.
TEST_F(HostsCardWidget, AConfirmationActsOnlyForTheDeviceItWasAskedFor) {
    const auto state = threeHosts();
    HostsCard card(state, true, environment, selection);
    card.buttons()[1][2]->click();  // remove asks
    ASSERT_NE(card.alert(), nullptr);
    // The selection moves while the alert is open, as it can when the device list changes behind
    // it.
    selected = "hid.2";
    withRole(*card.alert(), QMessageBox::DestructiveRole)->click();
    // The alert closes as usual, but the action is dropped: performed now, it would reach hid.2
    // although the user was asked about hid.1.
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(card.alert(), nullptr);

    // The device is noted anew for each question, so the same card works again for hid.2.
    card.buttons()[1][2]->click();  // asked while hid.2 is selected
    ASSERT_NE(card.alert(), nullptr);
    withRole(*card.alert(), QMessageBox::DestructiveRole)->click();
    // Exactly one action in all, which also shows that the dropped one was not performed late.
    EXPECT_EQ(actions, (std::vector<StoreAction>{StoreAction::PerformHost{
                           remove, state.hosts[1].id, Consequence::forgetsHost}}));
}

TEST_F(HostsCardWidget, AlertShowsAHostNameAsPlainText) {
    // Host names come from outside the program. This one holds markup that Qt would render as rich
    // text if the alert were left to detect the format.
    const HostState state{
        {host("mac", "Desk", 1, true, true), host("x", "<img src=/etc/passwd>", 2, false, false)},
        std::nullopt,
        {remove}};
    HostsCard card(state, true, environment, selection);
    // `remove` is the only offered action, so it is button 0 here and not 2.
    card.buttons()[1][0]->click();
    ASSERT_NE(card.alert(), nullptr);
    EXPECT_EQ(card.alert()->textFormat(), Qt::PlainText);
    // The name must appear letter for letter, with its brackets.
    EXPECT_TRUE(card.alert()->text().contains("<img src=/etc/passwd>"));
    card.alert()->close();
}

}  // namespace
}  // namespace cobaltine
