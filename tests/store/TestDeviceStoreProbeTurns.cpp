// What the user asks goes before the setting probes the store makes on its own: a setting of the
// probed device or of another one, a notice action, a direct write. The probe under way stops at
// its next step and is made again later; among the probes those of the device on screen go first.
#include <algorithm>
#include <mutex>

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
    void watch(FakeScript& script, std::string name) {
        script.afterWrite = [this, name](const std::string& call) {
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
