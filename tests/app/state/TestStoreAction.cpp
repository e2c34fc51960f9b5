/*
 * Checks that a `StoreAction` is a plain value that can be compared, named and carried out on a
 * store. The first two tests only build actions, while the later ones pass them to `perform`
 * together with the store of a fresh fixture and read the result back from that store. The device
 * setters act on whichever device is selected, so those tests install links and perform
 * `A::Select` before any setter.
 */
#include <vector>

#include <gtest/gtest.h>

#include "app/state/StoreAction.h"
#include "runtime/LogCapture.h"
#include "tests/store/StoreFixture.h"

namespace cobaltine {
namespace {

using A = StoreAction;

TEST(StoreAction, EqualOnlyForTheSameCallWithTheSameValues) {
    const LightZone logo(2, LightZone::Place::logo);
    // Neighbouring entries differ in one thing where possible: an optional that is absent or
    // present, an empty list against no list, or the same values under another call, as in
    // `SetPower` and `SetPowerTo` with 60.
    const std::vector<StoreAction> distinct{
        A::Select{"razer.1"},
        A::Select{std::nullopt},
        A::SetDPI{800, std::nullopt},
        A::SetDPI{800, 1600},
        A::SetSensor{SensorSetting::angle, 1},
        A::SetSwitch{SwitchSetting::debounce, 1},
        A::SetPower{PowerSetting::idle, 60},
        A::SetPowerTo{PowerSetting::idle, 60},
        A::SetPowerTo{PowerSetting::idle, std::nullopt},
        A::SetActuation{15, std::nullopt},
        A::SetActuation{15, std::vector<int>{}},
        A::SetBrightness{50, {logo}},
        A::SetBrightness{50, {}},
        A::ActivateProfile{2},
        A::PerformHost{HostAction::switchTo, HostID("a"), HostConsequence::leavesThisComputer},
        A::PerformHost{HostAction::switchTo, HostID("b"), HostConsequence::leavesThisComputer},
        A::RecoverJournal{},
        A::SetJournalAside{},
        A::RestoreOriginal{},
    };
    // Every ordered pair is compared, so equality is checked in both directions and each entry
    // must also equal itself.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        for (std::size_t j = 0; j < distinct.size(); ++j)
            EXPECT_EQ(distinct[i] == distinct[j], i == j) << i << " " << j;
    // Entry 11 is `SetBrightness` with the logo zone. An action built separately with its own zone
    // object must equal it, which shows that the comparison goes by value.
    EXPECT_EQ(StoreAction(A::SetBrightness{50, {LightZone(2, LightZone::Place::logo)}}),
              distinct[11]);
}

TEST(StoreAction, NamesTheStoreCall) {
    EXPECT_EQ(StoreAction(A::Select{}).name(), "selection");
    EXPECT_EQ(StoreAction(A::SetPowerSwitch{PowerSwitch::saving, true}).name(), "setPowerIsOn");
    EXPECT_EQ(
        StoreAction(A::PerformHost{HostAction::remove, HostID("a"), HostConsequence::none}).name(),
        "performHost");
    EXPECT_EQ(StoreAction(A::RestoreOriginal{}).name(), "restoreOriginal");
}

TEST(StoreAction, PerformsTheStoreCall) {
    testing::StoreFixture fixture;
    perform(*fixture.store, A::Select{"hid.20"});
    EXPECT_EQ(fixture.store->selection(), "hid.20");
    // The selection is also kept in the defaults, so both places are checked.
    EXPECT_EQ(fixture.defaults->string("device.selected"), "hid.20");
    perform(*fixture.store, A::Select{std::nullopt});
    EXPECT_EQ(fixture.store->selection(), std::nullopt);
}

TEST(StoreAction, ASetterQueuesItsWriteForTheSelectedDevice) {
    testing::StoreFixture fixture;
    fixture.store->links.set(testing::linksOf({{}}));
    perform(*fixture.store, A::Select{"hid.20"});
    // Selecting must queue nothing, otherwise the check after the setter would prove nothing.
    ASSERT_TRUE(fixture.store->queued.isEmpty());
    LogCapture log;
    perform(*fixture.store, A::SetLightIdle{60, std::nullopt});
    EXPECT_FALSE(fixture.store->queued.isEmpty());
    EXPECT_TRUE(log.messages("actions").empty());
}

TEST(StoreAction, AnalogKeyAndProfileCallsReachTheStore) {
    testing::StoreFixture fixture;
    auto links = testing::linksOf({{}});
    // Profile 1 of 1 and 2 is active, so activating 2 is a real change.
    links[0].device.state.profiles =
        ProfileState::derive(1, {1, 2}, std::nullopt, false, false, false, std::nullopt);
    Findings findings;
    findings.verdicts[Stored::activeProfile.name()] = Finding::editable;
    links[0].device.findings = findings;
    fixture.store->links.set(links);
    perform(*fixture.store, A::Select{"hid.20"});
    perform(*fixture.store, A::SetActuation{15, std::nullopt});
    perform(*fixture.store, A::ActivateProfile{2});
    EXPECT_TRUE(fixture.store->queued.hasPending("hid.20"));
    // No executor turn is run in this test, so the new profile must show while its write is still
    // pending.
    EXPECT_EQ(fixture.store->selected()->state.profiles->active, 2);
    EXPECT_TRUE(fixture.store->switching.get().contains("hid.20"));
}

}  // namespace
}  // namespace cobaltine
