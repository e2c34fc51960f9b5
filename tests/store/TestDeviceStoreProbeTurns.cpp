// What the user asks goes before the setting probes the store makes on its own: a setting of the
// probed device or of another one, a notice action, a direct write. The probe under way stops at
// its next step and is made again later; among the probes those of the device on screen go first.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using TurnProber = FakeDevice<PointerDevice, ProbingDevice, ProfileDevice, InputArchiveDevice>;
using JournalTarget = FakeDevice<PointerDevice, JournaledDevice, RestorableDevice>;

// The writes of both devices, in the order the devices received them, each named by its device.
class WriteLog {
  public:
    // `effect` is what the device does on each write besides (under the script's lock).
    void watch(FakeScript& script, std::string name,
               std::function<void(FakeScript&, const std::string&)> effect = {}) {
        script.afterWrite = [this, name, effect, device = &script](const std::string& call) {
            if (effect) effect(*device, call);
            const std::lock_guard guard(lock_);
            writes_.push_back(name + ":" + call);
        };
    }
    [[nodiscard]] std::vector<std::string> seen() {
        const std::lock_guard guard(lock_);
        return writes_;
    }

  private:
    std::mutex lock_;
    std::vector<std::string> writes_;
};

// The DPI, the active profile and the assignments are known editable; the other pointer
// settings are still to be checked, so each arrival queues their probes.
Findings turnFindings() {
    return editable({dpiKey, Stored::activeProfile, Stored::inputs});
}

// A probing device ("probed", the fixture's own) and a second device ("other") at another
// location: another probing device, or a mouse whose journal is pending with a failed recovery,
// so that recovering, setting aside and restoring are all offered.
struct TurnsFixture : WriteFixture {
    std::shared_ptr<FakeScript> other = profiledMouseScript();
    std::string otherId;
    WriteLog log;

    explicit TurnsFixture(bool isOtherProbing = false) : TurnsFixture(profiledMouseScript(), isOtherProbing) {}

  private:
    TurnsFixture(const std::shared_ptr<FakeScript>& given, bool isOtherProbing)
        : WriteFixture(turnFindings(), std::make_shared<TurnProber>(given), given) {
        DeviceStore::Link second = linkOf({.location = 21, .name = "Other"});
        if (isOtherProbing) {
            second.peripheral = std::make_shared<TurnProber>(other);
            second.device.findings = turnFindings();
        } else {
            other->journal = Journal::State{Journal::Pending{}};
            second.peripheral = std::make_shared<JournalTarget>(other);
            second.device.findings = editable(mouseSettings());
        }
        second.device.state = *state(*second.peripheral);
        otherId = second.device.id;
        auto all = store->links.get();
        all.push_back(second);
        store->links.set(all);
        if (!isOtherProbing) store->setJournalFailure(JournalFailure::unrecovered, otherId);
        other->calls.clear();
        log.watch(*script, "probed");
        log.watch(*other, "other");
    }
};

Task<void> ignoring(Task<Result<InputResult>> task) {
    (void)co_await std::move(task);
}
Task<void> ignoring(Task<bool> task) {
    (void)co_await std::move(task);
}

long rewritesOf(const std::vector<std::string>& writes, const std::string& device) {
    return std::count_if(writes.begin(), writes.end(), [&](const std::string& write) {
        return write.starts_with(device + ":rewrite(");
    });
}

}  // namespace

// The first probe is reading the state before its write when the user asks: it stops there, the
// user's write goes out next, and every probe is made afterwards, once. A notice action shows as
// under way from the moment it is asked until its device was read back. With the probes first,
// each of these waited for every probe queued at the device's arrival.
TEST(DeviceStoreProbeTurns, WhatTheUserAsksGoesBeforeEveryProbeNotBegun) {
    struct Case {
        const char* name;
        bool isOnOther;  // the user acts on the other device, selected
        std::function<void(TurnsFixture&)> ask;
        std::string write;  // the first write the devices receive
        std::optional<std::string_view> action;  // the notice action shown under way
    };
    const Case cases[] = {
        {"a DPI change of the probed device", false,
         [](TurnsFixture& f) { f.store->setDPI(1200, std::nullopt); }, "probed:setDPI(1200,none)",
         std::nullopt},
        {"a DPI change of another device", true,
         [](TurnsFixture& f) { f.store->setDPI(1200, std::nullopt); }, "other:setDPI(1200,none)",
         std::nullopt},
        {"recovering a journal", true, [](TurnsFixture& f) { f.store->recoverJournal(); },
         "other:recoverJournal", DeviceStore::journalAction},
        {"setting a journal aside", true, [](TurnsFixture& f) { f.store->setJournalAside(); },
         "other:setJournalAside", DeviceStore::journalAction},
        {"restoring the originals", true, [](TurnsFixture& f) { f.store->restoreOriginal(); },
         "other:restoreOriginal", DeviceStore::restoreAction},
        {"a batch of assignments", false,
         [](TurnsFixture& f) {
             spawn(f.executor, ignoring(f.store->setInputs({{1, InputAction::disabled()}}, 1)));
         },
         "probed:setInput(1,set:1)", std::nullopt},
        {"a profile operation", false,
         [](TurnsFixture& f) {
             spawn(f.executor, ignoring(f.store->manageProfile(
                                   [](ProfileDevice& p) { return p.activateProfile(2); })));
         },
         "probed:activateProfile(2)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnsFixture f;
        const std::string acted = c.isOnOther ? f.otherId : f.id;
        f.store->setSelection(acted);
        f.store->discover(f.id, true);
        const std::size_t probes = f.store->probing[f.id].size();
        ASSERT_GE(probes, 3u);
        f.script->hang("pointerSettings");
        ASSERT_TRUE(f.runUntilHanging("pointerSettings"));

        c.ask(f);
        f.executor.runUntilIdle();
        if (c.action) {
            EXPECT_TRUE(f.store->isUnderWay(acted, *c.action));
        }
        f.script->release("pointerSettings");
        ASSERT_TRUE(f.drained());

        const std::vector<std::string> writes = f.log.seen();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front(), c.write) << ::testing::PrintToString(writes);
        // The probe that stopped is made again: every probe once, none left over.
        EXPECT_EQ(rewritesOf(writes, "probed"), static_cast<long>(probes));
        EXPECT_TRUE(f.store->probing[f.id].empty());
        if (c.action) {
            EXPECT_FALSE(f.store->isUnderWay(acted, *c.action));
        }
        EXPECT_TRUE(f.store->actions.get().empty());
    }
}

// Two devices arrive, the one on screen last: its probes are made first, each device's in their
// order.
TEST(DeviceStoreProbeTurns, TheProbesOfTheDeviceOnScreenGoFirst) {
    TurnsFixture f(true);
    f.store->setSelection(f.otherId);
    f.store->discover(f.id, true);
    f.store->discover(f.otherId, true);
    const auto probed = static_cast<long>(f.store->probing[f.id].size());
    const auto other = static_cast<long>(f.store->probing[f.otherId].size());
    ASSERT_TRUE(f.drained());

    std::vector<std::string> order;
    for (const std::string& write : f.log.seen())
        if (write.find(":rewrite(") != std::string::npos) order.push_back(write);
    ASSERT_EQ(static_cast<long>(order.size()), probed + other);
    EXPECT_TRUE(std::all_of(order.begin(), order.begin() + other,
                            [](const std::string& w) { return w.starts_with("other:"); }))
        << ::testing::PrintToString(order);
}

namespace {

// Where a probe is when it is asked to stop.
enum class ProbeStop {
    readingBefore,  // reading the state before its write
    insideWrite,    // in its write, which the device stops with nothing sent (`cancelled`)
    asWritten,      // in its write, which the device sends all the same
    readingAfter,   // reading the state after its write
};

// What asks the probe under way to stop.
enum class ProbeStopper { userWrite, quit };

// The probed device, set up as one case of AStoppedProbeEndsAsTheSameProbeUnstopped says: its
// rewrite of the lift-off also sets the DPI to 1600, or drops input slot 1, a change no setting
// key covers; only the lift-off and the stage values are still to be checked, the lift-off first.
struct StoppedProbeCase {
    const char* name;
    ProbeStop stop;
    bool isUnanswered;       // the lift-off's rewrite goes unanswered
    bool readsStop;          // the device's state reads stop when asked
    bool isPutBackRefused;   // the device refuses to take the DPI back
    bool dropsSlot = false;  // the rewrite drops input slot 1 instead of setting the DPI
    // The lift-off's rewrite answers this refusal once it has set the DPI, as a rewrite that went
    // out in part (zone by zone, or a profile written before a read that fails).
    std::optional<PeripheralError> refusal = std::nullopt;
};

void setUpStoppedProbe(TurnsFixture& f, const StoppedProbeCase& c) {
    f.store->links.change([](std::vector<DeviceStore::Link>& links) {
        links[0].device.findings = editable({dpiKey, Stored::pointer(PointerSetting::activeStage),
                                             Stored::pointer(PointerSetting::stageColors),
                                             Stored::pointer(PointerSetting::hold),
                                             Stored::activeProfile, Stored::inputs});
    });
    f.script->readsStop = c.readsStop;
    f.script->writesStop = c.stop == ProbeStop::insideWrite;
    if (c.isPutBackRefused) f.script->failures["setDPI"] = {PeripheralError::failure};
    f.log.watch(*f.script, "probed", [c](FakeScript& device, const std::string& call) {
        if (call.starts_with("rewrite(")) {
            if (call == "rewrite(pointer.liftOff)" && c.dropsSlot)
                device.inputLayout = std::optional(InputLayout(InputLayout::Fields{
                    .slots = {2},
                    .editable = {InputAction::Kind::mouse, InputAction::Kind::disabled},
                    .isSoftware = false}));
            else if (call == "rewrite(pointer.liftOff)")
                device.pointer->dpi = 1600;
            if (call == "rewrite(pointer.liftOff)" && c.isUnanswered)
                device.failures["rewrite"] = {PeripheralError::timeout};
            else if (call == "rewrite(pointer.liftOff)" && c.refusal)
                device.failures["rewrite"] = {*c.refusal};
            else
                device.failures.erase("rewrite");
        }
        if (call.starts_with("setDPI(800") && !c.isPutBackRefused) device.pointer->dpi = 800;
    });
}

// Drives the probe of the lift-off to where the case stops it, and has `ask` stop it there.
void stopProbeOfLiftOff(TurnsFixture& f, ProbeStop stop, const std::function<void()>& ask) {
    const std::string blocked = stop == ProbeStop::readingBefore || stop == ProbeStop::readingAfter
                                    ? "pointerSettings"
                                    : "rewrite";
    if (stop == ProbeStop::readingAfter) {
        f.script->hang("rewrite");
        ASSERT_TRUE(f.runUntilHanging("rewrite"));
        f.script->hang("pointerSettings");
        f.script->release("rewrite");
    } else {
        f.script->hang(blocked);
    }
    ASSERT_TRUE(f.runUntilHanging(blocked));
    ask();
    f.executor.runUntilIdle();
    f.script->release(blocked);
}

// How the probed device ended: its DPI, its notice, its locks, whether its probing is put off and
// its probes still to be made.
struct ProbedEnd {
    std::optional<int> dpi;
    std::optional<std::string> notice;
    std::map<Stored, Lock> locks;
    bool isDeferred = false;
    std::set<Stored> probing;
    friend bool operator==(const ProbedEnd&, const ProbedEnd&) = default;
};

ProbedEnd probedEnd(TurnsFixture& f) {
    const auto& notices = f.store->notices.get();
    const auto notice = notices.find(f.id);
    return {f.script->pointer->dpi,
            notice == notices.end() ? std::nullopt : std::optional(notice->second),
            f.shown().locks(f.link().device.findings, DeviceStore::version()),
            f.store->deferred.contains(f.id), f.store->probing[f.id]};
}

}  // namespace

// A probe asked to stop leaves the device as the same probe leaves it unstopped, and learns
// nothing wrong: stopped once its write may have reached the device, it reads the state once
// more and puts back every setting that changed (or says it could not), records nothing and is
// made again later from the state it found; stopped inside its write, with nothing sent, it is
// no failure. Stopped by the user's write on another device, the store ends as it ends with no
// stop (device, notice, locks, deferral, probes left); stopped by the quit, the quit ends within
// its limit, the device as unstopped and only what left it changed learnt (a failed put-back, a
// dropped slot that nothing puts back). A stopped probe used to put back the lift-off alone and
// leave the DPI at 1600 (after which its second run called the lift-off editable), a write
// answering `cancelled` put probing off, and a dropped slot went unrecorded, so that the run
// again found nothing and called the lift-off editable. A write refused once a part of it went out
// was taken as nothing sent: the probe ended at once and left the DPI at 1600.
TEST(DeviceStoreProbeTurns, AStoppedProbeEndsAsTheSameProbeUnstopped) {
    const StoppedProbeCase cases[] = {
        {"before its write", ProbeStop::readingBefore, false, false, false},
        {"inside its write", ProbeStop::insideWrite, false, false, false},
        {"after its unanswered write", ProbeStop::asWritten, true, false, false},
        {"while the state after its write is read", ProbeStop::readingAfter, false, true, false},
        {"with its put-back refused", ProbeStop::readingAfter, false, true, true},
        {"after its unanswered write that dropped a slot", ProbeStop::asWritten, true, false,
         false, true},
        {"while the state after its write that dropped a slot is read", ProbeStop::readingAfter,
         false, true, false, true},
        {"after its write refused once a part went out", ProbeStop::asWritten, false, false,
         false, false, PeripheralError::notSupported},
        {"after its write answered an invalid value once a part went out", ProbeStop::asWritten,
         false, false, false, false, PeripheralError::invalidValue},
    };
    for (const StoppedProbeCase& c : cases) {
        TurnsFixture unstopped(true);
        setUpStoppedProbe(unstopped, c);
        unstopped.store->discover(unstopped.id, true);
        ASSERT_TRUE(unstopped.drained());
        const ProbedEnd reference = probedEnd(unstopped);
        if (c.dropsSlot || c.refusal) {
            EXPECT_EQ(reference.locks.at(liftOffKey), Lock::sideEffect) << c.name;
        }

        for (const ProbeStopper stopper : {ProbeStopper::userWrite, ProbeStopper::quit}) {
            SCOPED_TRACE(std::string(c.name) +
                         (stopper == ProbeStopper::quit ? ", by the quit" : ", by a user's write"));
            TurnsFixture f(true);
            setUpStoppedProbe(f, c);
            f.store->discover(f.id, true);
            auto quitting = std::make_shared<std::optional<QuitOutcome>>();
            stopProbeOfLiftOff(f, c.stop, [&] {
                if (stopper == ProbeStopper::quit) {
                    spawn(f.executor, into(f.store->quit(2.0), quitting));
                } else {
                    f.store->setSelection(f.otherId);
                    f.store->setDPI(1200, std::nullopt);
                }
            });
            if (stopper == ProbeStopper::userWrite) {
                ASSERT_TRUE(f.drained());
                EXPECT_EQ(probedEnd(f), reference);
                continue;
            }
            // The store's clock stands still: the quit ends within its limit, nothing left open.
            ASSERT_TRUE(f.executor.runUntil([&] { return quitting->has_value(); }, Seconds{5}));
            EXPECT_TRUE((*quitting)->isDone());
            const ProbedEnd end = probedEnd(f);
            EXPECT_EQ(end.dpi, reference.dpi);
            EXPECT_TRUE(end.probing.empty());
            // Nothing learnt, unless the device was left changed.
            const bool isLeftChanged = c.isPutBackRefused || c.dropsSlot;
            const Lock liftOff = end.locks.at(liftOffKey);
            EXPECT_EQ(liftOff, isLeftChanged ? reference.locks.at(liftOffKey) : Lock::checking);
            EXPECT_EQ(end.isDeferred, isLeftChanged && reference.isDeferred);
            if (c.dropsSlot) {
                EXPECT_EQ(f.script->inputLayout, unstopped.script->inputLayout);
            }
        }
    }
}
