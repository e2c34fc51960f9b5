/*
 * Checks the rules that decide when a device is read again, in what order writes go out, which
 * readings count, when a candidate is given up and which device is shown. Refresh, Probe, Shown
 * and SoftwareButtons are called without an object, so a test hands them times and values and
 * compares the answer. WriteQueue, Session and Opening remember earlier calls, so the steps inside
 * their tests build on one another and can't be reordered. Times come from at() or a FakeClock
 * advanced by hand, so nothing waits for real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "peripherals/policies/Opening.h"
#include "peripherals/policies/Probe.h"
#include "peripherals/policies/Refresh.h"
#include "peripherals/policies/Session.h"
#include "peripherals/policies/Shown.h"
#include "peripherals/policies/SoftwareButtons.h"
#include "peripherals/policies/WriteQueue.h"
#include "tests/support/FakeClock.h"

using namespace cobaltine;
using E = PeripheralError;
using C = Capability;
using Time = MonotonicClock::TimePoint;

namespace {

// Counts from the clock's epoch, so two results differ by exactly the seconds a test names. Where
// the clock ticks in whole units the cast cuts toward zero, so 107.9 can't round up to a limit of
// 108.
Time at(double seconds) {
    return Time{} + std::chrono::duration_cast<Time::duration>(Seconds{seconds});
}

// The default name makes candidates differ by id alone, which the ordering check in the Opening
// test relies on.
DeviceCandidate candidate(std::uint64_t id, std::string name = "mouse") {
    DeviceCandidate c;
    c.id = id;
    c.name = std::move(name);
    return c;
}

}  // namespace

// The period is twenty times what a refresh takes, but at least 5 seconds: 0.2 gives 4 and is
// raised to 5, 0.4 gives 8, 1 gives 20. A refresh thus fills at most a twentieth of its period.
TEST(Refresh, PeriodKeepsWholeRefreshesWithinTheirShare) {
    EXPECT_EQ(Refresh::period(0), 5);
    EXPECT_EQ(Refresh::period(0.2), 5);
    EXPECT_EQ(Refresh::period(0.4), 8);
    EXPECT_EQ(Refresh::period(1), 20);
    // NaN compares false with every number, so a careless maximum could let it through; the lower
    // limit has to win. An infinite duration stays infinite instead.
    EXPECT_EQ(Refresh::period(std::nan("")), 5);
    EXPECT_TRUE(std::isinf(Refresh::period(std::numeric_limits<double>::infinity())));

    // The limit itself counts as due: 8 seconds have passed and the period for 0.4 is 8.
    EXPECT_TRUE(Refresh::isDue(at(100), at(108), 0.4));
    EXPECT_FALSE(Refresh::isDue(at(100), at(107.9), 0.4));
    // A step is whole once the period has passed and frequent before that. Here 0.1 would give 2
    // seconds, so the minimum of 5 decides: 105 is due, 104 is not.
    EXPECT_EQ(Refresh::step(at(100), at(105), 0.1), Refresh::Step::whole);
    EXPECT_EQ(Refresh::step(at(100), at(104), 0.1), Refresh::Step::frequent);
    // A last refresh in the future is not due; the extremes of the clock do not overflow.
    EXPECT_FALSE(Refresh::isDue(at(200), at(100), 0));
    EXPECT_TRUE(Refresh::isDue(Time::min(), Time::max(), 1));
    EXPECT_FALSE(Refresh::isDue(Time::max(), Time::min(), 1));

    // The overloads that take a clock must agree with those that take a time: 7.9 seconds fall
    // short of the period of 8, and the further 0.1 reaches it.
    FakeClock clock;
    const Time last = clock.now();
    clock.advance(Seconds{7.9});
    EXPECT_EQ(Refresh::step(last, clock, 0.4), Refresh::Step::frequent);
    clock.advance(Seconds{0.1});
    EXPECT_TRUE(Refresh::isDue(last, clock, 0.4));
}

// Arguments run watched, announced, battery age, gaps. The plan's first flag turns on at an age of
// 180, unless the notice carries its own flag. Its capabilities are those a watched device's
// notice leaves out, and its last flag is set for a watched device when some are left out or there
// are gaps.
TEST(Refresh, PlanTable) {
    // This notice names the three capabilities and sets its flag, so even at age 500 the battery
    // part of the plan stays off. The pointer notice has the flag off and leaves rate and profiles
    // to be read.
    const ChangeNotice everything{{C::pointer, C::rate, C::profiles}, true};
    const ChangeNotice pointerOnly{{C::pointer}, false};
    struct Case {
        bool watched;
        std::optional<ChangeNotice> announced;
        double batteryAge;
        bool gaps;
        Refresh::Plan plan;
    };
    const std::vector<Case> cases{
        {false, std::nullopt, 179.9, true, {false, {}, false}},
        {false, std::nullopt, 180, true, {true, {}, false}},
        {false, pointerOnly, 500, false, {true, {}, false}},
        {false, everything, 500, false, {false, {}, false}},
        {true, std::nullopt, 0, false, Refresh::Plan::everything()},
        {true, std::nullopt, 0, true, Refresh::Plan::everything()},
        {true, pointerOnly, 10, false, {false, {C::rate, C::profiles}, true}},
        {true, pointerOnly, 180, false, {true, {C::rate, C::profiles}, true}},
        {true, everything, 500, false, {false, {}, false}},
        {true, everything, 500, true, {false, {}, true}},
    };
    // The index is printed on failure, since the rows carry no names.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Refresh::plan(c.watched, c.announced, c.batteryAge, c.gaps), c.plan) << i;
    }
    // Just under the age limit and unwatched, nothing is left to do, although there are gaps:
    // those count only for a watched device.
    EXPECT_TRUE(Refresh::plan(false, std::nullopt, 179.9, true).isIdle());
    EXPECT_EQ(Refresh::Plan::everything(),
              (Refresh::Plan{true, {C::pointer, C::rate, C::profiles}, true}));
}

TEST(Refresh, WholeReadsAndRests) {
    DeviceState known;
    known.rate = RateState{*PollingRate::make({500, 1000}, 1000), true};
    // Equal states with nothing unreadable need no whole read. A differing value asks for one, and
    // so does an unreadable capability even when both states are equal, because equality says
    // nothing about what couldn't be read.
    EXPECT_FALSE(Refresh::needsWhole(known, known));
    DeviceState changed = known;
    changed.rate->polling.hertz = 500;
    EXPECT_TRUE(Refresh::needsWhole(known, changed));
    DeviceState gaps = known;
    gaps.unreadable = {C::lighting};
    EXPECT_TRUE(Refresh::needsWhole(gaps, gaps));

    // The first argument shortens the rest from 900 to 180 seconds; the second makes it endless,
    // so no timed wake-up follows.
    EXPECT_EQ(Refresh::rest(true, false), 180);
    EXPECT_EQ(Refresh::rest(false, false), 900);
    EXPECT_TRUE(std::isinf(Refresh::rest(false, true)));
}

// An entry is identified by device and key together, so "dpi" of "a" and "dpi" of "b" wait side by
// side, while a second "dpi" of "a" removes the first.
TEST(WriteQueue, ANewerValueReplacesTheOlderAndGoesToTheBack) {
    WriteQueue<int> queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_FALSE(queue.next().has_value());

    queue.add(1, "a", "dpi");
    queue.add(2, "b", "dpi");
    queue.add(3, "a", "brightness");
    queue.add(4, "a", "dpi");  // replaces 1, now last
    EXPECT_TRUE(queue.hasPending("a"));
    EXPECT_FALSE(queue.hasPending("c"));

    // Taking an entry removes it, so the loop ends by emptying the queue. Value 1 never comes out,
    // and 4 follows 3 because the replacement gave up the old place.
    std::vector<std::pair<std::string, int>> order;
    while (auto next = queue.next())
        order.emplace_back(next->device, next->item);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int>>{{"b", 2}, {"a", 3}, {"a", 4}}));
    EXPECT_TRUE(queue.isEmpty());

    queue.add(1, "a", "dpi");
    queue.add(2, "b", "dpi");
    queue.add(3, "a", "rate");
    queue.add(4, "c", "dpi");
    // Dropping removes both entries of "a" whatever their keys, and 2 and 4 keep their order.
    queue.drop("a");
    EXPECT_FALSE(queue.hasPending("a"));
    EXPECT_EQ(queue.next()->item, 2);
    EXPECT_EQ(queue.next()->item, 4);
    EXPECT_FALSE(queue.next().has_value());
}

// Background entries wait behind every ordinary one, whenever it was queued; among themselves
// those of the preferred device go first, each device's in its order, and one put back after it
// was taken comes first again unless a newer value of it was queued meanwhile.
TEST(WriteQueue, BackgroundEntriesWaitBehindOrdinaryOnesAndThePreferredDeviceGoesFirst) {
    using Priority = WriteQueue<int>::Priority;
    WriteQueue<int> queue;
    queue.add(1, "a", "discover.dpi", Priority::background);
    queue.add(2, "a", "discover.rate", Priority::background);
    queue.add(3, "b", "discover.dpi", Priority::background);
    queue.add(4, "b", "discover.rate", Priority::background);
    EXPECT_FALSE(queue.hasOrdinary());
    queue.add(5, "b", "dpi");
    queue.add(6, "a", "journal");
    EXPECT_TRUE(queue.hasOrdinary());
    // Returns 0 for an empty queue, which can't be mistaken for an entry because the items here
    // start at 1.
    const auto taken = [&](const std::optional<std::string>& preferred) {
        const auto next = queue.next(preferred);
        return next ? next->item : 0;
    };
    // Preference doesn't reorder ordinary entries: 6 belongs to "a", yet it comes before the
    // background entry 3 of the preferred "b".
    EXPECT_EQ(taken("b"), 5);
    EXPECT_EQ(taken("b"), 6);
    EXPECT_EQ(taken("b"), 3);
    // Back at the front, 3 is taken before 1 with no device preferred. A preferred device with
    // nothing queued, such as "c", likewise falls back to the front entry.
    queue.putBack(3, "b", "discover.dpi");
    EXPECT_EQ(taken(std::nullopt), 3);
    EXPECT_EQ(taken("c"), 1);
    // This replaces the waiting 2 under the same device and key, leaving 4 and then 7. Preferring
    // "a" takes 7 first, then 4 as the only one left.
    queue.add(7, "a", "discover.rate", Priority::background);
    queue.putBack(2, "a", "discover.rate");  // a newer one waits: not put back
    EXPECT_EQ(taken("a"), 7);
    EXPECT_EQ(taken("a"), 4);
    EXPECT_EQ(taken("a"), 0);
}

// Entries are named by device and key, and those whose key begins with a prefix can be dropped
// alone, the others keeping their order.
TEST(WriteQueue, EntriesOfAKeyPrefixAreDroppedAndNamed) {
    using Named = WriteQueue<int>::Named;
    WriteQueue<int> queue;
    queue.add(1, "a", "discover.rate");
    queue.add(2, "a", "dpi");
    queue.add(3, "b", "discover.dpi");
    queue.add(4, "b", "discovery");
    EXPECT_EQ(
        queue.named(),
        (std::vector<Named>{
            {"a", "discover.rate"}, {"a", "dpi"}, {"b", "discover.dpi"}, {"b", "discovery"}}));
    // The prefix includes the dot, so "discovery" stays. The dropped names are returned in queue
    // order, and a second call finds none.
    EXPECT_EQ(queue.dropKeys("discover."),
              (std::vector<Named>{{"a", "discover.rate"}, {"b", "discover.dpi"}}));
    EXPECT_TRUE(queue.dropKeys("discover.").empty());
    const auto first = queue.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->device, "a");
    EXPECT_EQ(first->key, "dpi");
    EXPECT_EQ(first->item, 2);
    EXPECT_EQ(queue.named(), (std::vector<Named>{{"b", "discovery"}}));
}

// A reading carries the count of writes at its start and is accepted only while no write has begun
// since. Ending the write doesn't make the old reading valid again.
TEST(Session, AReadingTakenBeforeAWriteIsDiscarded) {
    Session session;
    const auto before = session.beginReading();
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(session.accepts(*before));

    EXPECT_TRUE(session.beginWriting());
    // Only one write runs at a time, and a refused start must not raise the count, which is
    // checked as 1 below.
    EXPECT_FALSE(session.beginWriting());
    EXPECT_FALSE(session.beginReading().has_value());
    EXPECT_FALSE(session.accepts(*before));
    session.endWriting();
    EXPECT_FALSE(session.accepts(*before));

    const auto after = session.beginReading();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->writes, 1);  // one write generation, not two
    EXPECT_TRUE(session.accepts(*after));
}

TEST(Opening, LastingFailuresGiveACandidateUp) {
    EXPECT_FALSE(Opening::isLasting(E::timeout));
    EXPECT_FALSE(Opening::isLasting(E::busy));
    EXPECT_TRUE(Opening::isLasting(E::notSupported));
    EXPECT_TRUE(Opening::isLasting(SystemError{"hid", "io"}));  // unknown kind: lasting
    EXPECT_FALSE(Opening::isLasting(SystemError{"hid", "transfer", 5, false}));
    // Going through every error makes a newly added one count as lasting here until it is named
    // among the passing ones.
    for (E e : allCases<E>()) {
        const bool passing = e == E::transport || e == E::busy || e == E::timeout || e == E::asleep;
        EXPECT_EQ(Opening::isLasting(e), !passing) << toText(e);
    }

    Opening opening;
    const DeviceCandidate a = candidate(7), b = candidate(3), c = candidate(5);
    for (int i = 0; i < 5; ++i)
        opening.failed(a, Opening::isLasting(E::timeout));
    EXPECT_FALSE(opening.isGivenUp(a));

    // Three lasting failures give a candidate up. The passing one between the second and third
    // leaves the count at two, so the next lasting one completes it.
    opening.failed(a, true);
    opening.failed(a, true);
    EXPECT_FALSE(opening.isGivenUp(a));
    opening.failed(a, false);  // neither counts nor clears
    opening.failed(a, true);
    EXPECT_TRUE(opening.isGivenUp(a));
    for (int i = 0; i < 3; ++i) {
        opening.failed(b, true);
        opening.failed(c, true);
    }
    // The candidate with id 7 was given up first but is listed last: the list is ordered by id, 3,
    // 5, 7, not by time.
    EXPECT_EQ(opening.givenUp(), (std::vector<DeviceCandidate>{b, c, a}));

    opening.opened(a);
    EXPECT_FALSE(opening.isGivenUp(a));
    // Keeping only c forgets b's failures, while c's own count survives.
    opening.keep({c});
    EXPECT_FALSE(opening.isGivenUp(b));
    EXPECT_TRUE(opening.isGivenUp(c));
    // Candidates are whole values: the same id with another name is another candidate.
    EXPECT_FALSE(opening.isGivenUp(candidate(5, "keyboard")));
    opening.reset();
    EXPECT_TRUE(opening.givenUp().empty());
}

// A failure is reported only beside the pending note; with another note alone it is dropped. The
// second flag is set by an unreadable or elsewhere note, or by such a reported failure, and the
// last by asleep or elsewhere.
TEST(Journal, ExitsFromTheJournalNotes) {
    EXPECT_EQ(journalFailure(E::stale), JournalFailure::foreign);
    EXPECT_EQ(journalFailure(E::timeout), JournalFailure::unrecovered);
    EXPECT_EQ(toText(JournalFailure::foreign), "foreign");
    EXPECT_EQ(fromText<JournalFailure>("unrecovered"), JournalFailure::unrecovered);
    EXPECT_EQ(fromText<JournalFailure>("Foreign"), std::nullopt);

    const auto exits = [](std::vector<DeviceNote> notes, std::optional<JournalFailure> failure) {
        DeviceState state;
        state.notes = std::move(notes);
        return state.journalExits(failure);
    };
    const auto foreign = JournalFailure::foreign;
    using N = DeviceNote;
    EXPECT_EQ(exits({N::journalPending, N::journalUnreadable}, foreign),
              (JournalExits{true, true, foreign, false}));
    EXPECT_EQ(exits({N::journalUnreadable}, foreign),
              (JournalExits{false, true, std::nullopt, false}));
    EXPECT_EQ(exits({N::journalPending}, std::nullopt),
              (JournalExits{true, false, std::nullopt, false}));
    EXPECT_EQ(exits({N::journalPending}, foreign), (JournalExits{true, true, foreign, false}));
    EXPECT_EQ(exits({N::asleep}, foreign), (JournalExits{false, false, std::nullopt, true}));
    for (const N elsewhere : {N::journalElsewhereWired, N::journalElsewhereWireless})
        EXPECT_EQ(exits({elsewhere}, foreign), (JournalExits{false, true, std::nullopt, true}));
}

// The same difference counts as unconfirmed only when the second argument is true.
TEST(Journal, AReadBackThatDiffersLeavesAWriteUnconfirmed) {
    DeviceState written;
    written.rate = RateState{*PollingRate::make({500, 1000}, 1000), true};
    DeviceState reading = written;
    EXPECT_FALSE(written.isUnconfirmed(reading, true));
    reading.rate->polling.hertz = 500;
    EXPECT_TRUE(written.isUnconfirmed(reading, true));
    EXPECT_FALSE(written.isUnconfirmed(reading, false));
}

// An exact match wins. Otherwise a selection with the old prefix is matched by its tail, ".1" for
// "usb.1", and failing that the first id is chosen, or none from an empty list.
TEST(Shown, ChooseCarriesALegacySelectionOver) {
    using Ids = std::vector<std::string>;
    struct Case {
        Ids ids;
        std::optional<std::string> selection;
        std::optional<std::string> chosen;
    };
    const std::vector<Case> cases{
        {{"a.1", "b.1"}, "usb.1", "a.1"},  // two ids end in .1: the first id
        {{"a.2", "b.1"}, "usb.1", "b.1"},
        {{"a.2", "usb.1"}, "usb.1", "usb.1"},
        {{"a.2", "b.1"}, "b.1", "b.1"},
        {{"a.2", "b.11"}, "usb.1", "a.2"},  // the tail includes the dot
        {{"a.2", "b.1"}, std::nullopt, "a.2"},
        {{"a.2", "b.1"}, "gone", "a.2"},
        {{}, "usb.1", std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown::choose(c.ids, c.selection, "usb."), c.chosen) << c.selection.value_or("-");
}

// Both conditions are needed: 1 and 8 are assigned but out of range, and 3 is in range but not
// assigned.
TEST(SoftwareButtons, OnlyAssignedButtonsTwoToSevenAreSwallowed) {
    const std::set<int> assigned{1, 2, 7, 8};
    EXPECT_FALSE(SoftwareButtons::isSwallowed(1, assigned));
    EXPECT_TRUE(SoftwareButtons::isSwallowed(2, assigned));
    EXPECT_FALSE(SoftwareButtons::isSwallowed(3, assigned));
    EXPECT_TRUE(SoftwareButtons::isSwallowed(7, assigned));
    EXPECT_FALSE(SoftwareButtons::isSwallowed(8, assigned));
}

// The wait starts at 30 seconds and doubles: the seventh is 30 times 64, or 1920, and the eighth
// would be 3840 but is capped at 3600. Counts at either end of int must not overflow the doubling.
TEST(Backoff, ProbeWaitDoesNotOverflow) {
    EXPECT_EQ(Probe::wait(7), 1920);
    EXPECT_EQ(Probe::wait(8), 3600);
    EXPECT_EQ(Probe::wait(std::numeric_limits<int>::max()), 3600);
    EXPECT_EQ(Probe::wait(std::numeric_limits<int>::min()), 30);
}
