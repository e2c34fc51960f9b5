#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "tests/support/FakeClock.h"

namespace cobaltine {
namespace {

// One thread waiting on a fake clock for a flag, with the deadline `span` ahead.
struct ClockWaitBench {
    FakeClock clock;
    std::mutex lock;
    std::condition_variable changed;
    bool flag = false;

    std::future<bool> waitFor(Seconds span) {
        const auto deadline = MonotonicClock::deadline(clock.now(), span);
        return std::async(std::launch::async, [this, deadline] {
            std::unique_lock guard(lock);
            return clock.waitUntil(guard, changed, deadline, [this] { return flag; });
        });
    }
};

TEST(FakeClockWaits, EndAtTheDeadlineOrOnTheCondition) {
    ClockWaitBench bench;
    auto timed = bench.waitFor(Seconds{3});
    ASSERT_TRUE(bench.clock.awaitWaiting(1, Seconds{10}));
    bench.clock.advance(Seconds{2});
    EXPECT_EQ(timed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    bench.clock.advance(Seconds{1.5});
    EXPECT_FALSE(timed.get());
    EXPECT_EQ(bench.clock.waiting(), 0u);

    auto woken = bench.waitFor(Seconds{3});
    ASSERT_TRUE(bench.clock.awaitWaiting(1, Seconds{10}));
    {
        std::lock_guard guard(bench.lock);
        bench.flag = true;
        bench.changed.notify_all();
    }
    EXPECT_TRUE(woken.get());
}

TEST(FakeClockWaits, AMoveJustAfterTheWaitBeginsIsNotLost) {
    // The clock moves as soon as the waiter is registered, before it may have begun to wait;
    // run many times, a lost wake-up would hang the waiter (and stop the program after 60 s).
    for (int round = 0; round < 200; ++round) {
        ClockWaitBench bench;
        auto timed = bench.waitFor(Seconds{1});
        ASSERT_TRUE(bench.clock.awaitWaiting(1, Seconds{10}));
        bench.clock.advance(Seconds{1});
        ASSERT_EQ(timed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_FALSE(timed.get());
    }
}

// A thread whose deadline the clock has passed is leaving its wait, however late it is scheduled:
// it no longer counts as waiting, so a test that moves the clock while threads wait (offQueue)
// does not move it again for the same wait.
TEST(FakeClockWaits, AWaitPastItsDeadlineNoLongerCountsWhileItLeaves) {
    ClockWaitBench bench;
    std::promise<void> leave;
    const std::shared_future<void> left = leave.get_future().share();
    const auto deadline = MonotonicClock::deadline(bench.clock.now(), Seconds{2});
    auto timed = std::async(std::launch::async, [&] {
        std::unique_lock guard(bench.lock);
        return bench.clock.waitUntil(guard, bench.changed, deadline, [&] {
            // Held here once the deadline has passed, as a thread not yet scheduled would be.
            if (bench.clock.now() >= deadline) left.wait();
            return false;
        });
    });
    ASSERT_TRUE(bench.clock.awaitWaiting(1, Seconds{10}));
    EXPECT_EQ(bench.clock.waiting(), 1u);
    // The move may wait for the held thread's lock to wake it: it runs beside the test.
    auto moved = std::async(std::launch::async, [&] { bench.clock.advance(Seconds{2}); });
    while (bench.clock.now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(bench.clock.waiting(), 0u);
    leave.set_value();
    moved.get();
    EXPECT_FALSE(timed.get());
}

}  // namespace
}  // namespace cobaltine
