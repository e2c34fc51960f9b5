/*
 * Checks the hand-driven executor on which deterministic coroutine tests rest. When the test calls
 * advance(), ready posts run before timers, and the clock stands at each timer's own deadline
 * while it fires. Posts may also come from another thread, or through a weak reference that
 * outlives the executor.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

double secondsSince(MonotonicClock::TimePoint start, const MonotonicClock& clock) {
    return std::chrono::duration_cast<Seconds>(clock.now() - start).count();
}

TEST(ManualExecutor, RunsPostsInOrderAndTimersByDeadlineWithTiesInOrderSet) {
    ManualExecutor executor;
    const auto start = executor.clock().now();
    std::vector<std::string> ran;
    const auto at = [&](double seconds) {
        return MonotonicClock::deadline(start, Seconds{seconds});
    };
    (void)executor.setTimer(at(10), [&] {
        ran.push_back("10a@" + std::to_string(int(secondsSince(start, executor.clock()))));
    });
    (void)executor.setTimer(at(5), [&] {
        ran.push_back("5");
        // What a timer makes ready runs before the next timer.
        executor.post([&] { ran.push_back("post after 5"); });
    });
    (void)executor.setTimer(at(10), [&] { ran.push_back("10b"); });
    // Due at 7 s, inside the first advance, so a failed cancel would show between "post after 5"
    // and "10a@10".
    const auto cancelled = executor.setTimer(at(7), [&] { ran.push_back("cancelled"); });
    (void)executor.setTimer(at(30), [&] { ran.push_back("30"); });
    executor.post([&] { ran.push_back("post 1"); });
    executor.post([&] { ran.push_back("post 2"); });
    executor.cancelTimer(cancelled);

    executor.advance(Seconds{20});
    // "10a@10" rather than "10a@20" proves that a timer sees its own deadline as the current time,
    // though one call covers 20 s. "10b" follows it because it was set later for the same
    // deadline.
    EXPECT_EQ(ran,
              (std::vector<std::string>{"post 1", "post 2", "5", "post after 5", "10a@10", "10b"}));
    EXPECT_DOUBLE_EQ(secondsSince(start, executor.clock()), 20);
    EXPECT_EQ(executor.pendingTimers(), 1u);
    executor.advance(Seconds{10});
    EXPECT_EQ(ran.back(), "30");
    EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST(ManualExecutor, RunsWhatAnotherThreadPostsWithinABoundedWait) {
    ManualExecutor executor;
    // With nothing posted, the wait gives up at its bound and answers false.
    EXPECT_FALSE(executor.runPosted(Seconds{0.001}));
    bool ran = false;
    std::thread poster([&] { executor.post([&] { ran = true; }); });
    EXPECT_TRUE(executor.runPosted(Seconds{5}));
    poster.join();
    EXPECT_TRUE(ran);
}

TEST(ManualExecutor, DropsPostsThroughAWeakReferenceOnceGone) {
    // The executor is destroyed when the lambda returns, so only the weak reference is left to
    // post through.
    Executor::Weak weak = [] {
        ManualExecutor executor;
        return executor.weak();
    }();
    bool ran = false;
    EXPECT_FALSE(weak.post([&] { ran = true; }));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace cobaltine
