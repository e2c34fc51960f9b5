/*
 * Checks how a link to a mouse talks to it over a cable or through a receiver, using a rig with a
 * simulated mouse and a clock that the tests move by hand. A test makes a link, calls read, send,
 * records or release on it, and then compares the messages that reached the mouse, the pauses
 * recorded and the error returned. Through the receiver, orders travel inside a session that the
 * link opens first and closes later, so many of the tests turn on when that close happens. A mark
 * taken from the rig separates messages already sent from those that follow.
 */
#include <gtest/gtest.h>

#include "Swarm2Rig.h"

namespace cobaltine::turtlebeach::testing {
namespace {

using Swarm2::Selector;

// Order codes stand in byte 1 of a message. In a session order, byte 2 then tells an open (0x00)
// from a close (0x07).
constexpr std::uint8_t swarm2SessionCode = 0x0F;
constexpr std::uint8_t swarm2ReadCode = 0x1C;

TEST(Swarm2Link, ReadsThroughTheReceiverShareOneSessionClosedHalfASecondAfterTheLast) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::none);
    const auto link = rig.link();
    ASSERT_TRUE(link->read(Selector::status, 0));
    rig.advance(Seconds{0.2});
    ASSERT_TRUE(link->read(Selector::profile, 0));
    EXPECT_EQ(rig.mouse->sessionsOpened(), 1);
    // This is 0.6 s after the first read but only 0.4 s after the second, so a still open session
    // shows that each read restarts the half second.
    rig.advance(Seconds{0.4});
    EXPECT_TRUE(rig.mouse->isSessionOpen());
    rig.advance(Seconds{0.1});
    EXPECT_FALSE(rig.mouse->isSessionOpen());
    EXPECT_EQ(rig.ordersSince(0), (std::vector<std::uint8_t>{swarm2SessionCode, swarm2ReadCode, swarm2ReadCode,
                                                             swarm2ReadCode, swarm2SessionCode}));
    EXPECT_EQ(rig.mouse->received().back()[2], 0x07);
}

TEST(Swarm2Link, AnUnansweringReceiverIsLeftAloneForGrowingQuietPeriods) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::none);
    rig.mouse->setSilentReceiver(true);
    const auto link = rig.link();
    ASSERT_EQ(link->read(Selector::status, 0).error(), PeripheralError::timeout);
    // Session open, the settle pause, 60 reads 0.005 s apart, the close.
    EXPECT_EQ(rig.ordersSince(0),
              (std::vector<std::uint8_t>{swarm2SessionCode, swarm2ReadCode, swarm2SessionCode}));
    // One settle pause, then 59 gaps between 60 polls. The read order itself goes out once; only
    // the reply is asked for repeatedly.
    ASSERT_EQ(rig.pauses.size(), 1u + 59u);
    EXPECT_EQ(rig.pauses.front(), Seconds{0.5});
    // The rest doubles after each failure and stops growing at 60 s. Just before a rest ends, read
    // must report a timeout without sending anything; 0.1 s later it must try again, and that
    // failure starts the next, longer rest.
    for (const double rest : {10.0, 20.0, 40.0, 60.0, 60.0}) {
        rig.advance(Seconds{rest - 0.1});
        const auto before = rig.mark();
        EXPECT_EQ(link->read(Selector::status, 0).error(), PeripheralError::timeout);
        EXPECT_EQ(rig.mark(), before) << "quiet for " << rest << " s";
        rig.advance(Seconds{0.1});
        EXPECT_EQ(link->read(Selector::status, 0).error(), PeripheralError::timeout);
        EXPECT_GT(rig.mark(), before);
    }
}

TEST(Swarm2Link, AFailedOpenWhoseClosesFailIsHostControlledAndTheNextTurnClosesFirst) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::none);
    rig.mouse->cutPowerAfter(1);  // the session open arrives, nothing after it
    const auto link = rig.link();
    EXPECT_EQ(link->read(Selector::status, 0).error(), PeripheralError::hostControlled);
    rig.mouse->powerCycle();
    // Waits out the first quiet period, which is 10 s; an earlier read could be refused without
    // sending.
    rig.advance(Seconds{10});
    const auto mark = rig.mark();
    ASSERT_TRUE(link->read(Selector::status, 0));
    const auto sent = rig.sentSince(mark);
    ASSERT_GE(sent.size(), 2u);
    // The link cannot know whether the mouse still holds the old session, so a close (0x07) goes
    // out ahead of the new open (0x00).
    EXPECT_EQ(sent[0][1], swarm2SessionCode);
    EXPECT_EQ(sent[0][2], 0x07);
    EXPECT_EQ(sent[1][1], swarm2SessionCode);
    EXPECT_EQ(sent[1][2], 0x00);
}

TEST(Swarm2Link, OnTheCableMessagesGoOutAPauseApartThenTheProfileIsRead) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    const auto link = rig.link();
    ASSERT_TRUE(link->send({swarm2Message(0x05, {0x0A}), swarm2Message(0x1A, {0x04, 0x04})}));
    EXPECT_EQ(rig.ordersSince(0), (std::vector<std::uint8_t>{0x05, 0x1A, swarm2ReadCode}));
    EXPECT_EQ(rig.sentSince(0)[2][3], 0x12);
    // Three messages leave two gaps: one between the two orders, one before the read that follows
    // them.
    EXPECT_EQ(rig.pauses, (std::vector<Seconds>{Seconds{0.05}, Seconds{0.05}}));
    EXPECT_EQ(rig.mouse->idleMinutes(), 10);
    EXPECT_EQ(rig.mouse->debounce(), (std::pair(4, 4)));
}

TEST(Swarm2Link, RefusesReadOrdersAndConfirmedOrdersInCompanyWithoutSending) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto link = rig.link();
    const auto rate = swarm2Message(0x10, {0x00, 0x01});
    const auto stages = swarm2Message(0x14, {0x00, 0x1F});
    // An order that needs confirmation must be the only one in its call.
    EXPECT_EQ(link->send({rate, stages}).error(), PeripheralError::invalidValue);
    EXPECT_EQ(link->send({swarm2Message(swarm2ReadCode, {0x00, 0x09, 0x00})}).error(),
              PeripheralError::invalidValue);
    // Not even a session open was sent, so the whole list is checked before the link touches the
    // mouse.
    EXPECT_TRUE(rig.mouse->received().empty());
}

TEST(Swarm2Link, ARateOrderTheMouseDoesNotConfirmFindsItAsleep) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto link = rig.link();
    rig.mouse->leaveNextOrderOpen();
    EXPECT_EQ(link->send({swarm2Message(0x10, {0x00, 0x01})}).error(), PeripheralError::asleep);
}

TEST(Swarm2Link, ARateOrderThroughTheReceiverIsConfirmedAndItsSessionClosesWithTheRateBack) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto link = rig.link();
    ASSERT_TRUE(link->send({swarm2Message(0x10, {0x00, 0x03})}));  // 8000 Hz
    EXPECT_EQ(rig.mouse->sensorBlock(0)[2], 3);
    rig.advance(Seconds{0.5});
    EXPECT_FALSE(rig.mouse->isSessionOpen());

    // The same order without the permission to listen is not supported.
    rig.setEvents(Swarm2Rig::Events::withoutPermission);
    EXPECT_EQ(rig.link()->send({swarm2Message(0x10, {0x00, 0x00})}).error(),
              PeripheralError::notSupported);
}

TEST(Swarm2Link, ASessionThatLoweredTheRateMustHearItAgainWhenItCloses) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver);
    const auto link = rig.link();
    ASSERT_TRUE(link->send({swarm2Message(0x10, {0x00, 0x03})}));
    // With the rate notices lost, the link cannot tell that the rate came back, so release must
    // report hostControlled instead of success.
    rig.mouse->dropRateNotices(3);
    EXPECT_EQ(link->release().error(), PeripheralError::hostControlled);
}

TEST(Swarm2Link, CountsTheRecordsOfATable) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    EXPECT_EQ(rig.link()->records(Selector::buttons, 0), 8);
    EXPECT_EQ(rig.link()->records(Selector::layer, 4), 8);
}

TEST(Swarm2Link, ADeferredCloseThatFindsTheLinkGoneDoesNothing) {
    Swarm2Rig rig(Swarm2Rig::Connection::receiver, Swarm2Rig::Events::none);
    std::vector<Swarm2Link::Job> jobs;
    // This scheduler only stores the job, so the test can run the deferred close after the link is
    // destroyed.
    auto link = Swarm2Link::make(Swarm2Link::Path::receiver(), rig.exchange, rig.readings,
                                 rig.pause(), rig.clock,
                                 [&jobs](Seconds, Swarm2Link::Job job) { jobs.push_back(job); });
    ASSERT_TRUE(link->read(Selector::status, 0));
    ASSERT_EQ(jobs.size(), 1u);
    link.reset();  // a link discarded with its session open closes it once
    EXPECT_FALSE(rig.mouse->isSessionOpen());
    const auto mark = rig.mark();
    // The job outlives its link, so it must notice that the link is gone; an unchanged mark shows
    // that no second close was sent.
    jobs.front()();
    EXPECT_EQ(rig.mark(), mark);
}

TEST(Swarm2Link, AReplyTheMouseTakesSomePollsToGiveIsStillRead) {
    Swarm2Rig rig(Swarm2Rig::Connection::cable);
    rig.mouse->setReplyPolls(3);
    const auto link = rig.link();
    ASSERT_TRUE(link->read(Selector::status, 0));
    // Counted before the slower read below, so the three pauses belong to the successful read
    // alone.
    EXPECT_EQ(rig.pauses.size(), 3u);
    rig.mouse->setReplyPolls(5);
    EXPECT_EQ(link->read(Selector::status, 0).error(), PeripheralError::timeout);
    EXPECT_EQ(rig.readings->lines().size(), 1u);  // the last unmatched reply is noted
}

}  // namespace
}  // namespace cobaltine::turtlebeach::testing
