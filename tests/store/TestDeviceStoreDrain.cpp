#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using Device = DeviceStore::Device;

namespace {

// Findings in which the DPI has no verdict but may be written: it is tested for side effects.
Findings unprovenDPI() {
    Findings findings = editable(mouseSettings());
    findings.verdicts.erase(dpiKey.name());
    findings.unprobed[dpiKey.name()] = DeviceStore::version();
    return findings;
}

}  // namespace

// One item through the drain, by how it ends.
TEST(DeviceStoreDrain, EachOutcomeConfirmsRecordsAndNotices) {
    enum class Behaviour { keeps, turnsAngle, turnsAngleForGood, unreadableAfter, fails };
    struct Case {
        const char* name;
        Findings findings;
        Behaviour device;
        std::optional<WriteOutcome> outcome;  // instead of the device write
        bool confirms;
        std::optional<std::string> notice;
        std::optional<Finding> verdict;  // of the DPI afterwards
        bool hasSideEffect;
    };
    const Findings known = editable(mouseSettings());
    const Case cases[] = {
        {"written, not tested", known, Behaviour::keeps, {}, true, {}, Finding::editable, false},
        {"written, no side effect",
         unprovenDPI(),
         Behaviour::keeps,
         {},
         true,
         {},
         Finding::editable,
         false},
        {"written, side effect put back",
         unprovenDPI(),
         Behaviour::turnsAngle,
         {},
         true,
         "change.sideEffect",
         {},
         true},
        {"written, side effect not put back",
         unprovenDPI(),
         Behaviour::turnsAngleForGood,
         {},
         true,
         "change.unrestored",
         {},
         true},
        // The state after the write could not be read: nothing is proven either way.
        {"written, state after unreadable",
         unprovenDPI(),
         Behaviour::unreadableAfter,
         {},
         true,
         {},
         {},
         false},
        {"failed", known, Behaviour::fails, {}, false, "change.rejected", {}, false},
        {"failed with a side effect", known, Behaviour::keeps,
         WriteOutcome::failed(SideEffect{false}), false, "change.unrestored", Finding::editable,
         false},
        {"silenced",
         unprovenDPI(),
         Behaviour::keeps,
         WriteOutcome::silenced(),
         false,
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        WriteFixture f(c.findings);
        auto& script = *f.script;
        if (c.device == Behaviour::turnsAngle || c.device == Behaviour::turnsAngleForGood) {
            const bool putsBack = c.device == Behaviour::turnsAngle;
            script.afterWrite = [&script, putsBack](const std::string& call) {
                auto& angle = script.sensor->settings.at(SensorSetting::angle).value;
                if (call.starts_with("setDPI")) angle = 1;
                if (call.starts_with("setSensor(angle") && putsBack) angle = 0;
            };
        }
        if (c.device == Behaviour::unreadableAfter)
            script.readFailures["pointerSettings"] = {std::nullopt, PeripheralError::timeout,
                                                      std::nullopt};
        if (c.device == Behaviour::fails) script.failures["setDPI"] = {PeripheralError::failure};
        int confirmed = 0;
        const auto write = c.outcome ? ending(*c.outcome)
                                     : DeviceStore::writing(DeviceStore::on<PointerDevice>(
                                           [](PointerDevice& p) { return p.setDPI(1600, {}); }));
        f.store->change(
            "dpi", [](Device&) {}, {dpiKey}, write, [&] { ++confirmed; });
        ASSERT_TRUE(f.runDrain()) << c.name;
        EXPECT_EQ(confirmed, c.confirms ? 1 : 0) << c.name;
        const auto& notices = f.store->notices.get();
        EXPECT_EQ(notices.contains(f.id) ? std::optional(notices.at(f.id)) : std::nullopt, c.notice)
            << c.name;
        const Findings& findings = *f.link().device.findings;
        EXPECT_EQ(findings[dpiKey], c.verdict) << c.name;
        EXPECT_EQ(findings.hasSideEffect(dpiKey, DeviceStore::version()), c.hasSideEffect)
            << c.name;
        EXPECT_FALSE(f.link().absence) << c.name;
    }
}

TEST(DeviceStoreDrain, ALockedOrUnreadableItemIsSkipped) {
    // Locked since it was queued: not written, and the read-back shows the device's value.
    WriteFixture locked;
    locked.store->setDPI(1600, std::nullopt);
    locked.store->links.change(
        [](auto& links) { links[0].device.findings->verdicts[dpiKey.name()] = Finding::rejected; });
    ASSERT_TRUE(locked.runDrain());
    EXPECT_EQ(locked.writes(), std::vector<std::string>{});
    EXPECT_EQ(locked.shownDPI(), 800);
    EXPECT_FALSE(locked.store->notices.get().contains(locked.id));

    // The state before an unproven write cannot be read: not written either.
    WriteFixture unreadable(unprovenDPI());
    unreadable.script->readFailures["pointerSettings"] = {PeripheralError::transport, std::nullopt};
    unreadable.store->setDPI(1600, std::nullopt);
    ASSERT_TRUE(unreadable.runDrain());
    EXPECT_EQ(unreadable.writes(), std::vector<std::string>{});
    EXPECT_EQ(unreadable.shownDPI(), 800);
}

TEST(DeviceStoreDrain, TwoSettingsOfADeviceShareOneReadBack) {
    WriteFixture f;
    f.script->afterWrite = [&](const std::string& call) {
        if (call.starts_with("setDPI")) f.script->pointer->dpi = 1600;
    };
    f.store->setDPI(1600, std::nullopt);
    f.store->setLiftOff(0);
    EXPECT_EQ(f.shown().pointer->liftOff->level, 0);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setDPI(1600,none)", "setLiftOff(0)"}));
    EXPECT_EQ(f.reads("pointerSettings"), 1);
    EXPECT_EQ(f.store->generation.get(), 1);
    // What the device holds: the DPI it kept, the lift-off it did not.
    EXPECT_EQ(f.shownDPI(), 1600);
    EXPECT_EQ(f.shown().pointer->liftOff->level, 1);
}

TEST(DeviceStoreDrain, ANoticeIsPublishedWithTheReadBack) {
    struct Case {
        const char* name;
        std::vector<PeripheralError> dpiFailures;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"stale", {PeripheralError::stale}, {}, "change.stale"},
        {"asleep", {PeripheralError::asleep}, {}, "device.asleep"},
        {"a clean run clears an older notice", {}, "change.rejected", {}},
    };
    for (const Case& c : cases) {
        WriteFixture f;
        if (c.before) f.store->notices.set({{f.id, *c.before}});
        f.script->failures["setDPI"] = c.dpiFailures;
        f.store->setDPI(1600, std::nullopt);
        EXPECT_EQ(f.store->notices.get().contains(f.id), c.before.has_value()) << c.name;
        ASSERT_TRUE(f.runDrain()) << c.name;
        const auto& notices = f.store->notices.get();
        EXPECT_EQ(notices.contains(f.id) ? std::optional(notices.at(f.id)) : std::nullopt, c.after)
            << c.name;
        EXPECT_EQ(f.shownDPI(), 800) << c.name;
    }
}

TEST(DeviceStoreDrain, AFailureIsStillNoticedAfterALaterSuccessAndStopsNothing) {
    WriteFixture f;
    f.script->failures["setDPI"] = {PeripheralError::timeout};
    f.store->setDPI(1600, std::nullopt);
    f.store->setLiftOff(0);
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setDPI(1600,none)", "setLiftOff(0)"}));
    EXPECT_EQ(f.store->notices.get().at(f.id), "change.rejected");
    // A timeout teaches the findings nothing.
    EXPECT_EQ(f.link().device.findings, editable(mouseSettings()));
}

TEST(DeviceStoreDrain, AnItemOfAnAbsentDeviceIsDropped) {
    WriteFixture f;
    f.store->switching.set({f.id});
    f.store->setDPI(1600, std::nullopt);
    f.store->links.change([&](auto& links) { links[0].absence = f.store->absence(false); });
    ASSERT_TRUE(f.runDrain());
    EXPECT_TRUE(f.script->callsSoFar().empty());
    EXPECT_FALSE(f.store->switching.get().contains(f.id));
    EXPECT_EQ(f.store->generation.get(), 0);
}

TEST(DeviceStoreDrain, AFailedReadBackLeavesTheDeviceWithTheWriteMark) {
    struct Case {
        const char* name;
        std::vector<PeripheralError> dpiFailures;
        bool isAfterWrite;
    };
    const Case cases[] = {
        {"after a write", {}, true},
        {"after a failed write", {PeripheralError::busy}, false},
    };
    for (const Case& c : cases) {
        WriteFixture f;
        f.script->failures["setDPI"] = c.dpiFailures;
        // The device stops answering after the write; a second write comes during the read.
        f.script->readFailures["pointerSettings"] = {PeripheralError::transport};
        f.script->hang("pointerSettings");
        f.store->setDPI(1600, std::nullopt);
        ASSERT_TRUE(f.runUntilHanging("pointerSettings")) << c.name;
        f.store->setLiftOff(0);
        f.script->release("pointerSettings");
        ASSERT_TRUE(f.runDrain()) << c.name;
        EXPECT_EQ(f.writes(), std::vector<std::string>{"setDPI(1600,none)"}) << c.name;
        ASSERT_TRUE(f.link().absence) << c.name;
        EXPECT_EQ(f.link().absence->isAfterWrite, c.isAfterWrite) << c.name;
        EXPECT_FALSE(f.store->notices.get().contains(f.id)) << c.name;
    }
}

TEST(DeviceStoreDrain, AnItemQueuedDuringTheReadBackMakesTheNextReadBackPublish) {
    WriteFixture f;
    f.store->setDPI(1200, std::nullopt);
    f.script->hang("pointerSettings");
    ASSERT_TRUE(f.runUntilHanging("pointerSettings"));
    f.store->setLiftOff(0);
    f.script->afterWrite = [&](const std::string&) { f.script->pointer->dpi = 1600; };
    f.script->release("pointerSettings");
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setDPI(1200,none)", "setLiftOff(0)"}));
    EXPECT_EQ(f.reads("pointerSettings"), 2);
    EXPECT_EQ(f.store->generation.get(), 1);
    EXPECT_EQ(f.shownDPI(), 1600);
}

TEST(DeviceStoreDrain, AnEmptyQueueEndsTheDrainAtOnce) {
    WriteFixture f;
    f.store->drain();
    f.executor.runUntilIdle();
    EXPECT_EQ(f.drains(), 1);
    EXPECT_EQ(f.store->generation.get(), 0);
}

// The store is destroyed while the drain waits for the device, at each of its waits; the device
// answers afterwards and the drain, resumed, touches nothing of the freed store (AddressSanitizer
// watches).
TEST(DeviceStoreDrain, AStoreDestroyedWhileDrainingIsNotTouchedAgain) {
    using JournalMouse = FakeDevice<PointerDevice, JournaledDevice>;
    struct Case {
        const char* name;
        bool isUnproven;  // read before and after the write for side effects
        // The device calls the drain waits for, in order, up to the one the store goes during.
        std::vector<std::string> waits;
        bool isRecovery = false;  // a journal recovery instead of a DPI change
    };
    const Case cases[] = {
        {"the state before the write", true, {"pointerSettings"}},
        {"the write", false, {"setDPI"}},
        {"the state after the write", true, {"pointerSettings", "setDPI", "pointerSettings"}},
        {"the read-back", false, {"setDPI", "pointerSettings"}},
        {"a journal recovery, which records its outcome", false, {"recoverJournal"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        WriteFixture f(c.isUnproven ? unprovenDPI() : editable(mouseSettings()),
                       std::make_shared<JournalMouse>(script), script);
        f.script->hang(c.waits.front());
        if (c.isRecovery)
            f.store->recoverJournal();
        else
            f.store->setDPI(1600, std::nullopt);
        // Each earlier call is let through once the next one is set to hang.
        for (std::size_t i = 0; i + 1 < c.waits.size(); ++i) {
            ASSERT_TRUE(f.runUntilHanging(c.waits[i]));
            f.script->hang(c.waits[i + 1]);
            f.script->release(c.waits[i]);
        }
        ASSERT_TRUE(f.runUntilHanging(c.waits.back()));
        const std::vector<std::string> written = f.writes();
        f.store.reset();
        f.script->release(c.waits.back());
        // The device's answer comes back to the drain, which ends there: it writes nothing more.
        EXPECT_TRUE(f.executor.runPosted(Seconds{5}));
        f.executor.runUntil([] { return false; }, Seconds{0.2});
        EXPECT_EQ(f.writes(), written);
    }
}

// A write refused for a pending journal, the device's own or that of its other connection, or for
// an unreadable one of its own, says what ends it, not that restoring the originals may help: the
// restore is refused as well, and is not offered beside the device's own journal.
TEST(DeviceStoreDrain, AWriteRefusedForTheOtherConnectionsJournalSaysSo) {
    using JournalMouse = FakeDevice<PointerDevice, JournaledDevice>;
    const struct {
        const char* name;
        std::optional<Connection> elsewhere;
        Journal::State own;
        const char* notice;
    } cases[] = {
        {"no other journal", std::nullopt, Journal::None{}, "change.damaged"},
        {"the cable's", Connection::wired, Journal::None{}, "change.elsewhere.wired"},
        {"the receiver's", Connection::wireless, Journal::None{}, "change.elsewhere.wireless"},
        {"its own", std::nullopt, Journal::Pending{}, "change.journalPending"},
        {"its own comes first", Connection::wired, Journal::Pending{}, "change.journalPending"},
        {"its own unreadable", std::nullopt, Journal::Unreadable{}, "change.journalUnreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        script->journalElsewhere = c.elsewhere;
        script->journal = c.own;
        WriteFixture f(editable(mouseSettings()), std::make_shared<JournalMouse>(script), script);
        f.script->failures["setDPI"] = {PeripheralError::damaged};
        f.store->setDPI(1600, std::nullopt);
        ASSERT_TRUE(f.runDrain());
        EXPECT_EQ(f.store->notices.get().at(f.id), c.notice);
    }
}
