/*
 * Follows a change of a setting from the store's setter to the device. A setter checks the locks
 * that the findings put on the settings it touches, shows the new value at once and queues a write
 * under a key; a drain later sends what is queued to a scripted device, which records its calls.
 * The tests therefore look at the shown state and the queue before the drain, and at the recorded
 * writes, reads and notices after it. Shown values can run ahead of the device, so assertions on
 * writes need the drain to have ended first.
 */
#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Device = DeviceStore::Device;

// The change path

TEST(DeviceStoreChange, WithoutASelectedDeviceNothingIsQueued) {
    StoreFixture f;
    f.store->setDPI(1600, std::nullopt);
    EXPECT_TRUE(f.store->queued.isEmpty());
    f.executor.runUntilIdle();
    // The session's own count of writes stays at zero too, so the call left no trace beyond the
    // empty queue.
    EXPECT_EQ(f.store->session.beginReading()->writes, 0);
}

TEST(DeviceStoreChange, OneLockedSettingRefusesTheWholeChange) {
    Findings findings = editable(mouseSettings());
    findings.verdicts[Stored::pointer(PointerSetting::stageColors).name()] = Finding::rejected;
    WriteFixture f(findings);
    // A new hold colour touches the hold (free) and the stage colours (rejected).
    f.store->setHoldStage(HoldStage(800, true, RGB{9, 9, 9}));
    // The refusal covers the shown state as well: the hold setting itself is editable, yet it
    // stays at 400 with its old colour, so a change is never shown in part.
    EXPECT_TRUE(f.store->queued.isEmpty());
    EXPECT_EQ(f.shown().pointer->hold, HoldStage(400, true, RGB{1, 2, 3}));
    // The same colour touches the hold alone.
    f.store->setHoldStage(HoldStage(800, true, RGB{1, 2, 3}));
    EXPECT_FALSE(f.store->queued.isEmpty());
    EXPECT_EQ(f.shown().pointer->hold, HoldStage(800, true, RGB{1, 2, 3}));
}

TEST(DeviceStoreChange, AHostActionIsNeverLockedAndShowsNothing) {
    // Without findings every editable setting is locked as unproven.
    WriteFixture f(std::nullopt);
    // The refused DPI change is the contrast. It leaves the queue empty, so whatever the drain
    // handles below comes from the host action alone.
    f.store->setDPI(1600, std::nullopt);
    EXPECT_TRUE(f.store->queued.isEmpty());
    const DeviceState before = f.shown();
    f.store->performHost(HostAction::switchTo, HostID("2"), HostConsequence::none);
    EXPECT_EQ(f.shown(), before);
    ASSERT_TRUE(f.runDrain());
    // The drain ran the guarded order: with no hosts to read, the accepted consequence no
    // longer holds and nothing is sent.
    EXPECT_EQ(f.writes(), std::vector<std::string>{});
    EXPECT_EQ(f.store->notices.get().at(f.id), "change.invalid");
}

// Both changes use the key "dpi", so the second replaces the first while it is still waiting. The
// counters show which write ran, and the confirmation of the replaced change is dropped along with
// its write.
TEST(DeviceStoreChange, OnlyTheNewestValueOfAKeyIsWrittenAndConfirmed) {
    WriteFixture f;
    std::vector<std::string> confirmed;
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    f.store->change(
        "dpi", [](Device&) {}, {dpiKey}, ending(WriteOutcome::written(), first),
        [&] { confirmed.push_back("first"); });
    f.store->change(
        "dpi", [](Device&) {}, {dpiKey}, ending(WriteOutcome::written(), second),
        [&] { confirmed.push_back("second"); });
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(*first, 0);
    EXPECT_EQ(*second, 1);
    EXPECT_EQ(confirmed, std::vector<std::string>{"second"});
}

// Replacing a queued value also moves its key to the back. DPI 1200 is queued, then lift-off 0,
// then DPI 1600: the 1200 disappears and lift-off is now first in line. The pointer settings are
// read once for both writes, not once after each.
TEST(DeviceStoreChange, ANewerValueGoesBehindTheOtherKeys) {
    WriteFixture f;
    f.store->setDPI(1200, std::nullopt);
    f.store->setLiftOff(0);
    f.store->setDPI(1600, std::nullopt);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setLiftOff(0)", "setDPI(1600,none)"}));
    EXPECT_EQ(f.reads("pointerSettings"), 1);
}

TEST(DeviceStoreChange, AChangeDuringADrainStartsNoSecondDrain) {
    WriteFixture f;
    f.script->hang("setDPI");
    f.store->setDPI(1200, std::nullopt);
    f.executor.runUntilIdle();
    // The drain must already be inside the DPI write when the next change arrives. Without this
    // wait, lift-off could be queued before the drain had begun, and the test would no longer
    // cover a change made during one.
    ASSERT_TRUE(f.script->waitUntilHanging("setDPI"));
    f.store->setLiftOff(0);
    f.script->release("setDPI");
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setDPI(1200,none)", "setLiftOff(0)"}));
    EXPECT_EQ(f.drains(), 1);
    // The first drain has ended by now, so this change has to start one of its own, and the count
    // goes to 2.
    f.store->setLiftOff(1);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.drains(), 2);
}

TEST(DeviceStoreChange, AMissingCapabilityShowsTheValueThenFailsNotSupported) {
    auto script = std::make_shared<FakeScript>();
    script->pointer = mousePointer();
    // Reads as a pointer device, but its object adopts no capability: the shown state is
    // taken from a mouse, the writes go to a bare device.
    WriteFixture f(editable(mouseSettings()), std::make_shared<FakeDevice<>>(script));
    f.store->links.change([&](auto& links) { links[0].device.state.pointer = mousePointer(); });
    f.store->setDPI(1600, std::nullopt);
    EXPECT_EQ(f.shownDPI(), 1600);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.store->notices.get().at(f.id), "change.rejected");
    // The findings learnt nothing from a refusal by the program itself.
    EXPECT_EQ(f.link().device.findings, editable(mouseSettings()));
}

// The setters

TEST(DeviceStoreSetters, DPIShowsNoVerticalEqualToItButSendsIt) {
    // A vertical value equal to the horizontal one is shown as none, while 3200 beside 1600 is
    // shown as it is. The three calls share one key, so only the last is written, and it still
    // carries its vertical 800 although that is not shown.
    WriteFixture f;
    f.store->setDPI(1600, 1600);
    EXPECT_EQ(f.shownDPI(), 1600);
    EXPECT_EQ(f.shown().pointer->vertical, std::nullopt);
    f.store->setDPI(1600, 3200);
    EXPECT_EQ(f.shown().pointer->vertical, 3200);
    f.store->setDPI(800, 800);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setDPI(800,800)"});
}

TEST(DeviceStoreSetters, DPIWithoutPointerSettingsShowsNothingButIsWritten) {
    WriteFixture f;
    // With no pointer state there is nothing to update, and the change must not invent one.
    f.store->links.change([](auto& links) { links[0].device.state.pointer.reset(); });
    f.store->setDPI(1600, std::nullopt);
    EXPECT_EQ(f.shown().pointer, std::nullopt);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setDPI(1600,none)"});
}

TEST(DeviceStoreSetters, StagesLockOnWhatChanges) {
    using S = DPIStages::Stage;
    const Stored active = Stored::pointer(PointerSetting::activeStage);
    const Stored colors = Stored::pointer(PointerSetting::stageColors);
    const Stored values = Stored::pointer(PointerSetting::stageValues);
    struct Case {
        const char* name;
        bool hasStages;
        DPIStages stages;
        std::vector<Stored> locking;
    };
    // The cases are compared with the stages the fixture shows: stage 1 active, 800 and 1600, no
    // colours. A third stage brings both a new value and a new colour entry, so it needs both
    // settings. With no stages shown there is nothing to compare with, and all three settings
    // count as changed.
    const Case cases[] = {
        {"unchanged", true, DPIStages(1, {S(1, 800), S(2, 1600)}), {}},
        {"active stage", true, DPIStages(2, {S(1, 800), S(2, 1600)}), {active}},
        {"colour",
         true,
         DPIStages(1, {S(1, 800, std::nullopt, RGB{1, 1, 1}), S(2, 1600)}),
         {colors}},
        {"vertical", true, DPIStages(1, {S(1, 800, 900), S(2, 1600)}), {values}},
        {"one more", true, DPIStages(1, {S(1, 800), S(2, 1600), S(3, 3200)}), {colors, values}},
        {"no stages shown", false, DPIStages(1, {S(1, 800), S(2, 1600)}), {active, colors, values}},
    };
    for (const Case& c : cases) {
        WriteFixture f;
        if (!c.hasStages)
            f.store->links.change(
                [](auto& links) { links[0].device.state.pointer->stages.reset(); });
        f.store->setStages(c.stages);
        // Taking the item from the queue before a drain runs gives access to the settings it was
        // locked on. An unchanged list is still queued, with no settings.
        auto item = f.store->queued.next();
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->item.settings, c.locking) << c.name;
        if (c.hasStages) {
            EXPECT_EQ(f.shown().pointer->stages, c.stages) << c.name;
        }
    }
}

TEST(DeviceStoreSetters, HoldStageLocksTheStageColoursWhenItsColourChanges) {
    const Stored hold = Stored::pointer(PointerSetting::hold);
    const Stored colors = Stored::pointer(PointerSetting::stageColors);
    struct Case {
        const char* name;
        HoldStage hold;
        std::vector<Stored> locking;
    };
    // The hold shown at first is 400, on, with colour 1, 2, 3. The first case changes the value
    // and the switch but keeps the colour, so the stage colours stay out of it; removing the
    // colour counts as changing it.
    const Case cases[] = {
        {"same colour", HoldStage(800, false, RGB{1, 2, 3}), {hold}},
        {"other colour", HoldStage(400, true, RGB{1, 2, 4}), {hold, colors}},
        {"colour removed", HoldStage(400, true), {hold, colors}},
    };
    for (const Case& c : cases) {
        WriteFixture f;
        f.store->setHoldStage(c.hold);
        auto item = f.store->queued.next();
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->item.settings, c.locking) << c.name;
    }
}

// Every case starts from an idle value of 300. Choosing 600 while the setting is off takes two
// writes, switching on and then the value; choosing 300 needs the switch alone. No value means
// off, which writes nothing where the setting cannot be switched.
TEST(DeviceStoreSetters, PowerValueStepsSwitchOnBeforeTheValue) {
    struct Case {
        const char* name;
        bool isSwitchable;
        bool isActive;
        std::optional<int> value;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"off, active", true, true, std::nullopt, {"setPowerActive(idle,false)"}},
        {"off, not switchable", false, true, std::nullopt, {}},
        {"same value, inactive", true, false, 300, {"setPowerActive(idle,true)"}},
        {"other value, inactive",
         true,
         false,
         600,
         {"setPowerActive(idle,true)", "setPower(idle,600)"}},
        {"other value, active", true, true, 600, {"setPower(idle,600)"}},
    };
    for (const Case& c : cases) {
        WriteFixture f;
        f.store->links.change([&](auto& links) {
            PowerState power({{PowerSetting::idle, Adjustable(300, ClosedRange{60, 900}, 60,
                                                              Adjustable::Unit::seconds)}});
            power.active[PowerSetting::idle] = c.isActive;
            if (c.isSwitchable) power.switchable.insert(PowerSetting::idle);
            links[0].device.state.power = power;
        });
        f.store->setPowerTo(PowerSetting::idle, c.value);
        if (!c.writes.empty()) {
            ASSERT_TRUE(f.runDrain()) << c.name;
        }
        // Runs for the case without writes too, where no drain is waited for, so that an
        // unexpected write would still be recorded before the comparison.
        f.executor.runUntilIdle();
        EXPECT_EQ(f.writes(), c.writes) << c.name;
    }
}

// The queue key includes the sensor setting, so surface does not replace angle. Angle 1 gives way
// to angle 0, which goes behind surface.
TEST(DeviceStoreSetters, SensorWritesAreOnePerSetting) {
    WriteFixture f;
    f.store->setSensor(SensorSetting::angle, 1);
    f.store->setSensor(SensorSetting::surface, 2);
    f.store->setSensor(SensorSetting::angle, 0);
    EXPECT_EQ(f.shown().sensor->settings.at(SensorSetting::surface).value, 2);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setSensor(surface,2)", "setSensor(angle,0)"}));
}
