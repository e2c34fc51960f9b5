// The software remapper over a fake pointer tap, a manual executor and a fake clock: which
// button events reach the system, what runs on a down, macros and their queue, the stored
// actions and switch, and the blocked state.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <filesystem>
#include <fstream>

#include "app/inputs/AcceptedKeys.h"
#include "app/shell/SoftwareRemapper.h"
#include "runtime/LogCapture.h"
#include "tests/app/shell/Remapping.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using namespace std::chrono_literals;

namespace {

SoftwareAction remapperShortcut(std::uint16_t key, std::uint64_t flags) {
    return {SoftwareAction::Shortcut{key, flags, "x"}};
}

// The strokes carry flags 0, so at the tap they are expected in the form that plain() gives.
SoftwareAction remapperMacro(std::vector<std::uint16_t> keys) {
    SoftwareAction::Macro macro;
    for (const auto key : keys)
        macro.strokes.push_back({key, 0, "k"});
    return {macro};
}

PointerTap::Stroke plain(std::uint16_t key) {
    return {key, {}};
}

}  // namespace

// The tap's answer to an event is true when the event passes on to the system and false when it is
// swallowed; click() gives that answer for the down and the up as a pair.
TEST(SoftwareRemapper, OnlyAssignedButtonsTwoToSevenAreTakenAndActOnceOnTheirDown) {
    Remapping r;
    auto& remapper = r.on();
    remapper.set(3, SoftwareAction{SoftwareAction::ShowDesktop{}});
    remapper.set(4, SoftwareAction{SoftwareAction::MissionControl{}});
    EXPECT_EQ(r.tap->assigned, (std::set<int>{3, 4}));

    // Buttons 2 and 5 lie in the range but have no action here; 0, 1 and 8 lie outside it. Both
    // reasons must let the press through whole.
    for (const int button : {0, 1, 2, 5, 8})
        EXPECT_EQ(r.tap->click(button), std::pair(true, true)) << button;
    EXPECT_TRUE(r.desktop->calls.empty());

    // The second argument follows the Linux input event values: 1 is a down, 2 a repeat and 0 an
    // up. The three events together add a single showDesktop to the calls, from the down.
    EXPECT_FALSE(r.tap->event(3, 1));
    EXPECT_FALSE(r.tap->event(3, 2));  // repeat
    EXPECT_FALSE(r.tap->event(3, 0));
    EXPECT_EQ(r.tap->click(4), std::pair(false, false));
    EXPECT_EQ(r.desktop->calls, (std::vector<std::string>{"showDesktop", "missionControl"}));
}

TEST(SoftwareRemapper, TheDownDecidesForItsWholePress) {
    Remapping r;
    auto& remapper = r.on();
    // Held while it gains an action: its up still reaches the program that saw its down.
    EXPECT_TRUE(r.tap->event(3, 1));
    // The action arrives between the down and the up. Deciding again at the up would swallow it,
    // and the program that saw the down would take the button as still held.
    remapper.set(3, SoftwareAction{SoftwareAction::ShowDesktop{}});
    EXPECT_TRUE(r.tap->event(3, 0));
    EXPECT_TRUE(r.desktop->calls.empty());

    // Held while it loses its action: its up stays swallowed like its down.
    EXPECT_FALSE(r.tap->event(3, 1));
    remapper.set(3, std::nullopt);
    EXPECT_FALSE(r.tap->event(3, 0));
    EXPECT_EQ(r.tap->click(3), std::pair(true, true));

    // Held while remapping is switched on: its up passes.
    remapper.setEnabled(false);
    remapper.set(5, SoftwareAction{SoftwareAction::ShowDesktop{}});
    EXPECT_TRUE(r.tap->event(5, 1));
    remapper.setEnabled(true);
    EXPECT_TRUE(r.tap->event(5, 0));
    // Of the four presses in this test, just the second one of button 3 had an action in force at
    // its down, so it alone leaves a call.
    EXPECT_EQ(r.desktop->calls, std::vector<std::string>{"showDesktop"});
}

TEST(SoftwareRemapper, ShortcutsAndMacrosPressTheirExactKeys) {
    Remapping r;
    auto& remapper = r.on();
    // No action is set yet, so the tap's keyboard is expected to hold the whole accepted set from
    // the start, and not just the keys of the assigned actions.
    EXPECT_EQ(r.tap->keyboard, acceptedKeyCodes());
    remapper.set(2, remapperShortcut(KEY_A, KeyStroke::modifierMask | 0x10000));
    SoftwareAction::Macro macro{{{KEY_B, KeyStroke::shiftFlag, "B"}, {KEY_C, 0, "C"}}};
    remapper.set(6, SoftwareAction{macro});

    r.tap->click(2);
    r.tap->click(6);
    // Macro strokes are spread over time by the manual executor, so the fake clock has to move
    // before the later ones are pressed. The second stroke, with flags 0, must not inherit the
    // Shift of the first.
    r.executor.advance(Seconds{1});
    EXPECT_EQ(r.strokes(), (std::vector<PointerTap::Stroke>{
                               {KEY_A, {KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_LEFTALT, KEY_LEFTMETA}},
                               {KEY_B, {KEY_LEFTSHIFT}},
                               plain(KEY_C)}));
}

TEST(SoftwareRemapper, QuickPressesQueueMacrosThirtyMillisecondsPerStroke) {
    Remapping r;
    auto& remapper = r.on();
    remapper.set(7, remapperMacro({KEY_X, KEY_Y}));
    for (int i = 0; i < 3; ++i)
        r.tap->click(7);
    r.executor.advance(Seconds{1});
    // Three clicks at the same fake instant give six strokes, at 0, 30, 60, 90, 120 and 150 ms.
    // The step from the last stroke of one macro to the first of the next is the same 30 ms, so
    // queued macros neither overlap nor pause.
    std::vector<FakePointerTap::Pressed> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back({plain(i % 2 == 0 ? KEY_X : KEY_Y), 30ms * i});
    EXPECT_EQ(r.tap->pressed, expected);
}

TEST(SoftwareRemapper, SwitchingOffDropsEveryQueuedMacro) {
    Remapping r;
    auto& remapper = r.on();
    remapper.set(7, remapperMacro({KEY_X, KEY_Y, KEY_Z}));
    r.tap->click(7);
    r.tap->click(7);
    r.executor.advance(Seconds{0.03});
    // X was pressed at 0 ms and Y at 30 ms, and Z would be due at 60 ms. Remapping is off just
    // from 30 to 40 ms, so a stroke left pending would find it on again and play: the queue has to
    // be emptied at the switch-off, not merely held back.
    remapper.setEnabled(false);
    r.executor.advance(Seconds{0.01});
    remapper.setEnabled(true);
    r.executor.advance(Seconds{1});
    // The first macro's first two strokes; nothing pressed before the switch-off plays after it.
    EXPECT_EQ(r.strokes(), (std::vector<PointerTap::Stroke>{plain(KEY_X), plain(KEY_Y)}));

    r.tap->click(7);
    r.executor.advance(Seconds{1});
    // Two strokes from before the switch-off and three from this click: the new macro starts at
    // its first key, not where the dropped one stopped.
    EXPECT_EQ(r.strokes().size(), 5u);
}

TEST(SoftwareRemapper, SetKeepsButtonsTwoToSevenAndStoresEveryAction) {
    Remapping r;
    auto& remapper = r.make();
    const auto editor = r.application("editor");
    const auto gone = r.application("gone");
    remapper.set(1, SoftwareAction{SoftwareAction::ShowDesktop{}});
    remapper.set(9, SoftwareAction{SoftwareAction::ShowDesktop{}});
    remapper.set(3, SoftwareAction{SoftwareAction::ShowDesktop{}});
    remapper.set(4, SoftwareAction{SoftwareAction::Application{editor.string()}});
    remapper.set(5, SoftwareAction{SoftwareAction::Application{gone.string()}});
    std::filesystem::remove(gone);
    // The same action was set while its file existed. Setting it again once the file is gone
    // leaves button 5 with no action, instead of keeping the earlier one.
    remapper.set(5, SoftwareAction{SoftwareAction::Application{gone.string()}});
    remapper.set(6, remapperShortcut(KEY_POWER, 0));  // a key outside the accepted set
    EXPECT_EQ(remapper.actions(),
              (std::map<int, SoftwareAction>{{3, {SoftwareAction::ShowDesktop{}}},
                                             {4, {SoftwareAction::Application{editor.string()}}}}));
    remapper.set(3, std::nullopt);
    // Members are keyed by the button number as text, and a cleared button leaves no member
    // behind, not even a null one. Button 3 is therefore absent and "4" stands alone.
    EXPECT_EQ(
        r.defaults.data("software.actions"),
        nlohmann::json::parse(R"({"4":{"application":{"path":")" + editor.string() + R"("}}})"));

    // A second remapper starting from the same stored data must come to equal actions, which ties
    // the written form to the reader.
    Remapping again;
    again.defaults.setData("software.actions", *r.defaults.data("software.actions"));
    EXPECT_EQ(again.make().actions(), remapper.actions());
}

TEST(SoftwareRemapper, StoredActionsAreReadMemberByMember) {
    Remapping r;
    const auto kept = nlohmann::json::parse(R"({"showDesktop":{},"shortcut":{}})");
    // Four kinds of member: "3" reads, "12" is a number out of range, "5" holds two kinds of
    // action at once, and "six" is no number. One bad member must not cost the others.
    r.defaults.setData("software.actions",
                       nlohmann::json{{"3", {{"showDesktop", nlohmann::json::object()}}},
                                      {"12", {{"showDesktop", nlohmann::json::object()}}},
                                      {"5", kept},
                                      {"six", {{"missionControl", nlohmann::json::object()}}}});
    r.defaults.setBoolean("software.enabled", false);
    LogCapture log;
    auto& remapper = r.make();
    EXPECT_EQ(remapper.actions(),
              (std::map<int, SoftwareAction>{{3, {SoftwareAction::ShowDesktop{}}}}));

    // The members that did not read go back as they stood; button 12 is dropped.
    remapper.set(4, SoftwareAction{SoftwareAction::MissionControl{}});
    const auto stored = *r.defaults.data("software.actions");
    // The four are "3" and the new "4", written from the actions in force, and "5" and "six",
    // carried over unread.
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored["5"], kept);
    EXPECT_TRUE(stored.contains("six"));
    EXPECT_FALSE(stored.contains("12"));
    // Setting the button of a kept member replaces it.
    remapper.set(5, std::nullopt);
    // Clearing counts as setting here: button 5 had no readable action, yet the call still removes
    // what was kept for it. Otherwise the old member would come back with the next store.
    EXPECT_FALSE(r.defaults.data("software.actions")->contains("5"));
}

TEST(SoftwareRemapper, StoredDataThatIsNoObjectGivesNoActionsButTheSwitchIsRead) {
    Remapping r;
    r.defaults.setData("software.actions", "{not json");
    r.defaults.setBoolean("software.enabled", true);
    auto& remapper = r.make();
    EXPECT_TRUE(remapper.actions().empty());
    EXPECT_TRUE(remapper.isEnabled());
    // No setEnabled() call comes before these checks: make() itself starts the tap from the stored
    // switch, and unreadable actions do not hold it back.
    EXPECT_TRUE(r.tap->isStarted);
    EXPECT_TRUE(r.keyboards->isEnabled());
}

// Without the uinput node no rule gives access: the remedy is loading its kernel module.
TEST(SoftwareRemapper, WithoutTheUinputNodeTheRemedyIsItsKernelModule) {
    Remapping r;
    r.defaults.setBoolean("software.enabled", true);
    r.tap->access = false;
    r.tap->virtualInput = false;
    LogCapture log;
    auto& remapper = r.make();
    EXPECT_TRUE(remapper.needsPermission());
    const auto messages = log.messages("remapper");
    // The next test takes away access alone and expects the udev rule. With the node missing as
    // well, the module remedy has to replace that advice, not join it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("modprobe uinput"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("udev rule"), std::string::npos) << messages[0];
}

TEST(SoftwareRemapper, BlockedWithoutAccessUntilARecheckFindsIt) {
    Remapping r;
    r.defaults.setBoolean("software.enabled", true);
    r.tap->access = false;
    LogCapture log;
    auto& remapper = r.make();
    // The switch keeps reporting the stored choice while the remapper is blocked;
    // needsPermission() is what tells that it cannot work yet.
    EXPECT_TRUE(remapper.isEnabled());
    EXPECT_TRUE(remapper.needsPermission());
    EXPECT_FALSE(remapper.hasAccess());
    // Switching on again and a recheck that still finds no access both run into the block once
    // more, and neither may repeat the message that make() logged.
    remapper.setEnabled(true);
    remapper.recheck();
    ASSERT_EQ(log.messages("remapper").size(), 1u);  // the remedy, once
    EXPECT_NE(log.messages("remapper")[0].find("udev rule"), std::string::npos);

    r.tap->access = true;
    remapper.recheck();
    EXPECT_FALSE(remapper.needsPermission());
    EXPECT_TRUE(r.tap->isStarted);
    // Once the tap runs, a further recheck must not start it again, so the count of starts is
    // compared and not just the started state.
    const int starts = r.tap->starts;
    remapper.recheck();  // on: nothing to do
    EXPECT_EQ(r.tap->starts, starts);

    remapper.setEnabled(false);
    EXPECT_FALSE(remapper.needsPermission());
    EXPECT_FALSE(r.tap->isStarted);
    EXPECT_EQ(r.defaults.boolean("software.enabled"), false);
    EXPECT_FALSE(r.keyboards->isEnabled());
}

TEST(SoftwareRemapper, ObserversHearEverySetAndChangesOfTheSwitch) {
    Remapping r;
    auto& remapper = r.make();
    int heard = 0;
    auto tracking = track([&] { (void)remapper.actions(); }, [&] { ++heard; });
    // The button had no action before, so the actions stay as they were, and observers are told
    // all the same.
    remapper.set(3, std::nullopt);
    EXPECT_EQ(heard, 1);
    auto switchTracking = track([&] { (void)remapper.isEnabled(); }, [&] { ++heard; });
    // Unlike set(), the switch tells its observers of changes only: asking for the state it
    // already has leaves the count at 1.
    remapper.setEnabled(false);
    EXPECT_EQ(heard, 1);
    remapper.setEnabled(true);
    EXPECT_EQ(heard, 2);
}
