/*
 * Checks how the store turns openings into links and when it opens a candidate again. An opening
 * ends in a full link, or in a partial one when the device does not identify itself, and settle
 * merges such results into the published links. Failed candidates are retried by a timer that
 * backs off; those that keep answering asleep are left to rest. Some tests script the identity,
 * then report or connect; others hand a link to settle directly and hold back the canRestore
 * answer to slip a change in between.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tests/store/DiscoveryFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

double secondsOf(const ManualExecutor& executor) {
    return std::chrono::duration<double>(executor.clock().now().time_since_epoch()).count();
}

// Waits in real time (5 s at most) until the device is asked something.
void settlingAwaitsQuestion(FakeScript& script) {
    // Running out of time is not reported here; the caller's assertion on the calls does that.
    for (int i = 0; i < 500 && script.callsSoFar().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

// Two asleep answers in a row make a candidate doze, and drowsy holds the length of the run. A
// timeout erases the entry, so asleep, timeout, asleep ends at 1, not 2.
TEST(DeviceStoreSettling, AsleepAnswersInARowLetACandidateDoze) {
    struct Case {
        const char* name;
        std::vector<PeripheralError> answers;
        int drowsy;  // 0: no entry
        bool isDozing;
    };
    const Case cases[] = {
        {"asleep twice", {PeripheralError::asleep, PeripheralError::asleep}, 2, true},
        {"asleep, unresponsive, asleep",
         {PeripheralError::asleep, PeripheralError::timeout, PeripheralError::asleep},
         1,
         false},
        {"asleep, then unresponsive",
         {PeripheralError::asleep, PeripheralError::timeout},
         0,
         false},
    };
    for (const Case& c : cases) {
        DiscoveryFixture f;
        const auto mouse = f.candidate(1, 1);
        const auto script = f.answer(mouse);
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            script->identity = fail(c.answers[i]);
            if (i == 0)
                f.report({mouse});
            else
                f.store->connect();
            f.settled();
        }
        const auto drowsy = f.store->drowsy.find(mouse);
        EXPECT_EQ(drowsy == f.store->drowsy.end() ? 0 : drowsy->second, c.drowsy) << c.name;
        EXPECT_EQ(f.store->dozing.contains(mouse), c.isDozing) << c.name;
        EXPECT_EQ(f.store->isResting(mouse), c.isDozing) << c.name;
    }
}

// The mark takes away the rest's time limit: neither watching nor 100000 s bring a third opening.
TEST(DeviceStoreSettling, AModelThatWakesByItselfRestsUntilTheListChanges) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    f.defaults->setBoolean(DeviceStore::wakeKey(mouse), true);
    EXPECT_EQ(DeviceStore::wakeKey(mouse), "notices.woke.1532:84");
    f.answer(mouse)->identity = fail(PeripheralError::asleep);
    f.report({mouse});
    // The second asleep answer in a row, which starts the rest.
    f.store->connect();
    f.settled();
    ASSERT_TRUE(f.store->isResting(mouse));
    f.store->isWatched.set(true);
    f.executor.advance(Seconds{100000});
    f.store->connect();
    f.settled();
    EXPECT_TRUE(f.store->isResting(mouse));
    EXPECT_EQ(f.hid->opened().size(), 2u);

    // Without the mark the rest ends after 180 s while watched.
    f.defaults->remove(DeviceStore::wakeKey(mouse));
    EXPECT_FALSE(f.store->isResting(mouse));
    // Put back so that the mouse rests again and only the changed list can end it.
    f.defaults->setBoolean(DeviceStore::wakeKey(mouse), true);

    const auto other = f.candidate(2, 2);
    f.answer(other);
    f.report({mouse, other});
    EXPECT_FALSE(f.store->dozing.contains(mouse));
    EXPECT_EQ(f.hid->opened().size(), 4u);  // the mouse again, and the new one
}

// The opening uses up the entry in roused whether it fails or succeeds, but only one that ends in
// a full link writes the mark.
TEST(DeviceStoreSettling, ARousedCandidateMarksItsModelOnlyWhenItComesBackWhole) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    const auto script = f.answer(mouse);
    script->identity = fail(PeripheralError::asleep);
    f.store->roused.insert(mouse);
    f.report({mouse});
    EXPECT_FALSE(f.store->roused.contains(mouse));
    EXPECT_EQ(f.defaults->boolean(DeviceStore::wakeKey(mouse)), std::nullopt);

    script->identity = FakeScript{}.identity;
    f.store->roused.insert(mouse);
    f.store->connect();
    f.settled();
    EXPECT_FALSE(f.store->roused.contains(mouse));
    EXPECT_EQ(f.defaults->boolean(DeviceStore::wakeKey(mouse)), true);
}

TEST(DeviceStoreSettling, AFullLinkReplacesAPartialOneButNeverTheOtherWay) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    const auto script = f.answer(mouse);
    script->identity = fail(PeripheralError::timeout);
    f.report({mouse});
    ASSERT_EQ(f.store->links.get().size(), 1u);
    EXPECT_TRUE(f.store->links.get()[0].isPartial);
    EXPECT_TRUE(f.store->answered.get().empty());

    script->identity = FakeScript{}.identity;
    f.store->connect();
    f.settled();
    ASSERT_EQ(f.store->links.get().size(), 1u);
    EXPECT_FALSE(f.store->links.get()[0].isPartial);
    EXPECT_TRUE(f.store->answered.get().contains(mouse));

    // A partial link that comes in late leaves the live full one alone.
    DeviceStore::Link late = f.store->links.get()[0];
    // Same candidate as the live link, so settle has to choose between them; the name tells which
    // one stayed.
    late.isPartial = true;
    late.device.name = "Late";
    f.store->settle({{late}, {}});
    EXPECT_FALSE(f.store->links.get()[0].isPartial);
    EXPECT_NE(f.store->links.get()[0].device.name, "Late");
}

// What a candidate answered before fills in for a device that does not identify itself now. The
// name comes back but not the battery, whose old charge may no longer hold.
TEST(DeviceStoreSettling, APartialLinkOfAnAnsweredCandidateShowsWhatItAnswered) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    f.answer(mouse)->identity = fail(PeripheralError::asleep);
    DeviceStore::Link earlier = linkOf({.location = 1, .candidate = 1, .name = "Earlier"});
    earlier.candidate = mouse;
    earlier.device.battery = BatteryStatus{40, true};
    f.store->remember(earlier);
    f.report({mouse});
    ASSERT_EQ(f.store->links.get().size(), 1u);
    const auto& device = f.store->links.get()[0].device;
    EXPECT_EQ(device.name, "Earlier");
    EXPECT_EQ(device.battery, std::nullopt);
    EXPECT_EQ(device.state.notes, std::vector<DeviceNote>{DeviceNote::asleep});
    EXPECT_EQ(f.store->devices().size(), 1u);  // listed, since it answered before
}

// The wait doubles from 5 s up to 60 s: 5, 10, 20, 40 and 60 give openings at 5, 15, 35, 75 and
// 135 s, and the next would come at 195 s, past the loop. Unwatched, none follows the one at 75 s.
TEST(DeviceStoreSettling, RetriesBackOffAndStopWhileNobodyWatches) {
    struct Case {
        const char* name;
        bool isWatched;
        std::vector<double> openings;  // seconds after the report
    };
    const Case cases[] = {
        {"unwatched", false, {0, 5, 15, 35, 75}},
        {"watched", true, {0, 5, 15, 35, 75, 135}},
    };
    for (const Case& c : cases) {
        DiscoveryFixture f;
        f.store->isWatched.set(c.isWatched);
        const auto mouse = f.candidate(1, 1);
        f.answer(mouse)->identity = fail(PeripheralError::timeout);
        const double start = secondsOf(f.executor);
        std::vector<double> openings;
        std::size_t seen = 0;
        f.report({mouse});
        // Until just before the background refresh, which looks for candidates too.
        for (int second = 0; second < 180; ++second) {
            if (f.hid->opened().size() > seen) {
                seen = f.hid->opened().size();
                openings.push_back(secondsOf(f.executor) - start);
            }
            f.step(1);
        }
        EXPECT_EQ(openings, c.openings) << c.name;
    }
}

// Reports at 0 s and 2 s put the retries at 5 s and 7 s. Still two openings at 6 s shows that the
// first timer is gone; the third comes at 7 s.
TEST(DeviceStoreSettling, ACancelledRetryIsReplacedAndNoneIsScheduledWithoutAWaitingCandidate) {
    DiscoveryFixture f;
    const auto mouse = f.candidate(1, 1);
    const auto script = f.answer(mouse);
    script->identity = fail(PeripheralError::timeout);
    f.report({mouse});  // a retry in 5 s
    f.step(2);
    f.report({mouse});  // cancels it; the opening it starts schedules the next in 5 s
    ASSERT_EQ(f.hid->opened().size(), 2u);
    f.step(4);  // past the first retry's time
    EXPECT_EQ(f.hid->opened().size(), 2u);
    f.step(1);
    EXPECT_EQ(f.hid->opened().size(), 3u);

    // A linked candidate waits for nothing.
    script->identity = FakeScript{}.identity;
    // The failed opening at 7 s raised the wait to 10 s, so this step just reaches the next one,
    // which links fully.
    f.step(10);
    ASSERT_FALSE(f.store->links.get()[0].isPartial);
    f.store->retry = {};
    f.store->retryLater();
    EXPECT_FALSE(f.store->retry.wait.has_value());
}

// The names tell when each answers: the first in the list is held back, and on arrival must go
// before the link already there.
TEST(DeviceStoreSettling, LinksEndUpInCandidateOrder) {
    DiscoveryFixture f;
    const auto late = f.candidate(3, 1);
    const auto early = f.candidate(9, 2);
    const auto script = f.answer(late);
    f.answer(early);
    script->hang("identify");
    f.hid->report({late, early});
    // Without this wait both links could come in together, and the order would prove nothing.
    EXPECT_TRUE(f.executor.runUntil([&] { return f.store->links.get().size() == 1; }, Seconds{5}));
    script->release("identify");
    f.settled();
    EXPECT_EQ(f.linkedIDs(), (std::vector<std::uint64_t>{3, 9}));
}

// An arriving link has its device asked whether it can restore. The answer is published only if
// generation is unchanged and no write for the device is queued; otherwise the state at hand is
// the fresher one.
TEST(DeviceStoreSettling, ARestorabilityAnswerIsDroppedWhenFresherStateCame) {
    struct Case {
        const char* name;
        bool isReadBack;
        bool isQueued;
        bool canRestore;
    };
    const Case cases[] = {
        {"nothing in between", false, false, true},
        {"a read-back in between", true, false, false},
        {"a write queued", false, true, false},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        auto script = std::make_shared<FakeScript>();
        script->canRestore = true;
        script->hang("canRestore");
        DeviceStore::Link link = linkOf({.location = 1});
        link.peripheral = std::make_shared<FakeDevice<RestorableDevice>>(script);
        f.store->candidates = {link.candidate};
        f.store->settle({{link}, {}});
        ASSERT_EQ(f.store->links.get().size(), 1u) << c.name;
        // The question reaches the device (which answers nothing to the executor meanwhile).
        f.executor.runUntilIdle();
        settlingAwaitsQuestion(*script);
        ASSERT_EQ(script->callsSoFar(), std::vector<std::string>{"canRestore"}) << c.name;
        const std::string id = f.store->links.get()[0].device.id;
        // False beforehand, so a true at the end can only be the released answer.
        f.store->update(id, [](DeviceStore::Device& device) { device.state.canRestore = false; });
        if (c.isReadBack) f.store->generation.set(1);
        if (c.isQueued) f.store->queued.add({}, id, "dpi");
        script->release("canRestore");
        f.executor.runPosted(Seconds{5});
        EXPECT_EQ(f.store->links.get()[0].device.state.canRestore, c.canRestore) << c.name;
    }
}

// The restore refuses to write while the device's own journal is pending or unreadable: an
// arrival never publishes an offer beside such a journal, whatever the device answers.
TEST(DeviceStoreSettling, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    struct Case {
        const char* name;
        Journal::State journal;
        std::vector<DeviceNote> notes;  // what the opening read noted of it
        bool canRestore;
    };
    const Case cases[] = {
        {"no journal", Journal::None{}, {}, true},
        {"journal pending", Journal::Pending{}, {DeviceNote::journalPending}, false},
        {"journal unreadable", Journal::Unreadable{}, {DeviceNote::journalUnreadable}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture f;
        auto script = std::make_shared<FakeScript>();
        // The same yes in all three cases, so only the journal can make the difference.
        script->canRestore = true;
        script->journal = c.journal;
        script->hang("canRestore");
        DeviceStore::Link link = linkOf({.location = 1});
        link.peripheral = std::make_shared<FakeDevice<RestorableDevice, JournaledDevice>>(script);
        link.device.state.notes = c.notes;
        f.store->candidates = {link.candidate};
        f.store->settle({{link}, {}});
        ASSERT_EQ(f.store->links.get().size(), 1u);
        f.executor.runUntilIdle();
        settlingAwaitsQuestion(*script);
        // The device is asked even beside a bad journal; only the offer is held back.
        ASSERT_EQ(script->callsSoFar(), std::vector<std::string>{"canRestore"});
        script->release("canRestore");
        f.executor.runPosted(Seconds{5});
        EXPECT_EQ(f.store->links.get()[0].device.state.canRestore, c.canRestore);
    }
}

TEST(DeviceStoreSettling, APendingRetryStaysTheOnlyOneAndAnUnchangedOrderNotifiesNobody) {
    StoreFixture f;
    const DeviceStore::Link first = linkOf({.location = 1});
    const DeviceStore::Link second = linkOf({.location = 2});
    f.store->links.set({first, second});
    // The third candidate has no link, which is what makes retryLater schedule a wait.
    f.store->candidates = {first.candidate, second.candidate, candidateOf({.location = 3})};
    f.store->retryLater();
    ASSERT_TRUE(f.store->retry.wait.has_value());
    // Copies of a stop_source share one stop state and compare equal, so this one identifies the
    // wait.
    const std::stop_source pending = *f.store->retry.wait;
    f.store->retryLater();
    EXPECT_EQ(*f.store->retry.wait, pending);
    // The first call waits 5 s and doubles the delay for the next; scheduling again would have
    // made it 20.
    EXPECT_EQ(f.store->retry.seconds, 10);

    bool isNotified = false;
    // The first function reads links to have them tracked, the second runs on a change. Settling
    // nothing leaves the order as it is, so links must not be set again.
    const auto tracking = track([&] { (void)f.store->links.get(); }, [&] { isNotified = true; });
    f.store->settle({});
    EXPECT_FALSE(isNotified);
}
