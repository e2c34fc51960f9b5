/*
 * Checks how incoming reports are handed out to any number of streams, and the stream type
 * underneath. Each stream has its own filter and buffer; delivering offers a report to the
 * filters, and the reader takes it from its buffer later. A stream can end from either side,
 * through its reader or through the loss of its producer, and its end callback must run once in
 * both cases. Streams may also start and end in the middle of a delivery.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "peripherals/contract/ReportObservers.h"

using namespace cobaltine;
using namespace std::chrono_literals;

namespace {

// Polling does not wait, so this stops at the first moment the buffer is empty, whether or not the
// stream has ended.
std::vector<Bytes> drain(AsyncStream<Bytes>& stream) {
    std::vector<Bytes> taken;
    while (auto report = stream.poll())
        taken.push_back(*report);
    return taken;
}

auto firstByte(std::uint8_t value) {
    // The check for an empty report comes first because r[0] must not be read without a byte.
    return [value](ByteView r) { return !r.empty() && r[0] == value; };
}

}  // namespace

TEST(ReportObservers, DeliversToEveryStreamWhoseFilterAccepts) {
    const auto observers = ReportObservers::make();
    auto ones = observers->stream(firstByte(1));
    auto twos = observers->stream(firstByte(2));
    // A null filter accepts each report.
    auto all = observers->stream(nullptr);
    observers->deliver(Bytes{1, 0xA});
    observers->deliver(Bytes{2, 0xB});
    observers->deliver(Bytes{3, 0xC});
    EXPECT_EQ(drain(ones), (std::vector<Bytes>{{1, 0xA}}));
    EXPECT_EQ(drain(twos), (std::vector<Bytes>{{2, 0xB}}));
    EXPECT_EQ(drain(all), (std::vector<Bytes>{{1, 0xA}, {2, 0xB}, {3, 0xC}}));
}

TEST(ReportObservers, AStreamThatFallsBehindKeepsTheNewest16) {
    const auto observers = ReportObservers::make();
    auto stream = observers->stream(nullptr);
    // Twenty reports into a buffer of 16 push out the oldest four, 0 to 3, and leave 4 to 19.
    for (std::uint8_t i = 0; i < 20; ++i)
        observers->deliver(Bytes{i});
    std::vector<Bytes> expected;
    for (std::uint8_t i = 4; i < 20; ++i)
        expected.push_back(Bytes{i});
    EXPECT_EQ(drain(stream), expected);
}

TEST(ReportObservers, EndingAStreamRemovesOnlyItsObserverThenCallsOnEnd) {
    const auto observers = ReportObservers::make();
    int ended = 0;
    int filtered = 0;
    auto kept = observers->stream(nullptr);
    {
        // Going out of scope is what ends this stream, so there is no explicit cancel.
        auto dropped = observers->stream(
            [&](ByteView) {
                ++filtered;
                return true;
            },
            [&] { ++ended; });
        observers->deliver(Bytes{1});
        EXPECT_EQ(filtered, 1);
    }
    EXPECT_EQ(ended, 1);
    observers->deliver(Bytes{2});
    EXPECT_EQ(filtered, 1);  // the ended stream's observer is gone
    EXPECT_EQ(drain(kept), (std::vector<Bytes>{{1}, {2}}));

    auto cancelled = observers->stream(nullptr, [&] { ++ended; });
    // Report 3 is buffered before the cancel and is lost with it, which the poll below shows.
    observers->deliver(Bytes{3});
    cancelled.cancel();
    cancelled.cancel();
    EXPECT_EQ(ended, 2);  // once, however often it is ended
    EXPECT_TRUE(cancelled.isFinished());
    EXPECT_EQ(cancelled.poll(), std::nullopt);  // the buffer went with it
}

TEST(ReportObservers, StreamOutlivingItsObserversEndsAndStillCallsOnEnd) {
    auto observers = ReportObservers::make();
    int ended = 0;
    auto stream = observers->stream(nullptr, [&] { ++ended; });
    observers->deliver(Bytes{7});
    // Dropping the last owner ends the stream from the producer's side. Unlike a cancel by the
    // reader, this keeps the buffer, and the stream counts as finished once report 7 has been
    // taken.
    observers.reset();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(stream.poll(), Bytes{7});  // what was delivered can still be taken
    EXPECT_TRUE(stream.isFinished());
    stream.cancel();
    EXPECT_EQ(ended, 1);
}

TEST(ReportObservers, ObserversMayStartAndEndStreamsWhileDelivering) {
    const auto observers = ReportObservers::make();
    std::optional<AsyncStream<Bytes>> started;
    std::optional<AsyncStream<Bytes>> ending = observers->stream(nullptr);
    // The filter changes the set of observers while that set is being delivered to. This works if
    // delivery neither walks the live list nor holds a plain lock during the filter call.
    auto starter = observers->stream([&](ByteView) {
        if (!started) started = observers->stream(nullptr);
        ending.reset();
        return true;
    });
    observers->deliver(Bytes{1});
    observers->deliver(Bytes{2});
    ASSERT_TRUE(started);
    // A stream started during the delivery of report 1 does not get that report; its first one is
    // report 2.
    EXPECT_EQ(drain(*started), (std::vector<Bytes>{{2}}));
    EXPECT_EQ(drain(starter), (std::vector<Bytes>{{1}, {2}}));
}

TEST(AsyncStream, ReaderOnAnotherThreadIsWokenAndSeesTheEnd) {
    auto [stream, continuation] = AsyncStream<int>::make();
    std::atomic<int> wakeups{0};
    // Set before the producer starts, otherwise a wakeup could go uncounted.
    stream.setWakeup([&] { ++wakeups; });
    std::thread producer([c = continuation] {
        std::this_thread::sleep_for(10ms);
        c.yield(1);
        c.yield(2);
        // The outer continuation is still alive, so the end has to be declared here and does not
        // follow from the thread's copy going away.
        c.finish();
        EXPECT_FALSE(c.yield(3));
    });
    std::vector<int> taken;
    // The end may arrive while next is waiting, in which case it returns no value; hence the check
    // on the value.
    while (!stream.isFinished())
        if (auto value = stream.next(5s)) taken.push_back(*value);
    producer.join();
    EXPECT_EQ(taken, (std::vector<int>{1, 2}));
    // The refused yield after the end causes no fourth wakeup.
    EXPECT_EQ(wakeups, 3);  // two values and the end
    EXPECT_EQ(stream.next(0s), std::nullopt);
}

TEST(AsyncStream, EndsWhenTheLastContinuationGoesAway) {
    int terminated = 0;
    auto made = AsyncStream<int>::make(0, [&] { ++terminated; });
    AsyncStream<int> stream = std::move(made.first);
    {
        // Made before the original is moved away, so there is a producer at each moment until the
        // block ends.
        const auto copy = made.second;
        made.second.yield(1);
        { auto gone = std::move(made.second); }
        EXPECT_EQ(terminated, 0);  // a copy still produces
        copy.yield(2);
    }
    EXPECT_EQ(terminated, 1);
    // Values yielded before the end stay available, and the stream is finished after the second
    // one.
    EXPECT_EQ(stream.next(1s), 1);
    EXPECT_EQ(stream.next(1s), 2);
    EXPECT_TRUE(stream.isFinished());
}
