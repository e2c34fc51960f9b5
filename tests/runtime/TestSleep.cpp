/*
 * Checks sleep(), which suspends a task until a span has passed on its executor's clock and
 * answers true, or answers false once its token is stopped. The coroutines here are two endless
 * loops and a single sleep, each recording its wakes in a Seen that the test owns. The tests move
 * the fake time and compare the wake times, the answers and the number of pending timers. A stop
 * takes effect through a post, so the executor must run before the task sees it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "runtime/Sleep.h"
#include "runtime/Task.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

// What a task saw: the clock's seconds since the start at each wake, and whether it ended.
struct Seen {
    explicit Seen(MonotonicClock::TimePoint start) : start(start) {}
    MonotonicClock::TimePoint start;
    std::vector<double> wakes;
    std::vector<bool> answers;
    bool ended = false;

    // Stores the time and the answer together, so wakes and answers keep the same length and
    // index.
    void wake(const Executor& executor, bool answer) {
        wakes.push_back(
            std::chrono::duration_cast<Seconds>(executor.clock().now() - start).count());
        answers.push_back(answer);
    }
};

// The refresh loop's shape: sleeps 180 s and works, until a sleep answers false.
Task<void> refreshLoop(Executor* executor, std::stop_token token, Seen* seen) {
    for (;;) {
        // False has to leave the loop: with a stopped token each further sleep would answer at
        // once, and the loop would spin.
        const bool passed = co_await sleep(*executor, Seconds{180}, token);
        if (!passed) break;
        seen->wake(*executor, true);
    }
    seen->ended = true;
}

// A retry backoff: 5, 10, 20, 40 s, then every 60 s.
Task<void> backoff(Executor* executor, std::stop_token token, Seen* seen) {
    double wait = 5;
    for (;;) {
        const bool passed = co_await sleep(*executor, Seconds{wait}, token);
        if (!passed) break;
        seen->wake(*executor, true);
        // After 40 s the doubled wait would be 80 s, so the cap makes it 60 s, and it stays there.
        wait = std::min(wait * 2, 60.0);
    }
    seen->ended = true;
}

// Records the wake whatever the answer, unlike the loops, which record only sleeps that passed.
// That lets a test see both when a cancelled sleep resumed and what it answered.
Task<void> sleepOnce(Executor* executor, Seconds span, std::stop_token token, Seen* seen) {
    const bool passed = co_await sleep(*executor, span, token);
    seen->wake(*executor, passed);
    seen->ended = true;
}

// The order of the members matters: seen takes its start from the executor's clock, so the
// executor must be constructed before it.
struct SleepTest : ::testing::Test {
    ManualExecutor executor;
    std::stop_source stop;
    Seen seen{executor.clock().now()};
};

TEST(Sleep, WaitsOnTheExecutorsClock) {
    using Flow = Task<void> (*)(Executor*, std::stop_token, Seen*);
    const struct {
        const char* name;
        Flow flow;
        // Ends exactly on the last expected wake: 5 + 10 + 20 + 40 + 60 + 60 = 195 s for the
        // backoff, 3 * 180 = 540 s for the loop.
        double steppedFor;
        std::vector<double> wakes;
    } cases[] = {
        {"180 s loop, three rounds", refreshLoop, 540, {180, 360, 540}},
        {"backoff 5, 10, 20, 40, 60, 60 s", backoff, 195, {5, 15, 35, 75, 135, 195}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ManualExecutor executor;
        std::stop_source stop;
        Seen seen{executor.clock().now()};
        spawn(executor, example.flow(&executor, stop.get_token(), &seen));
        // Stepped one second at a time, so that a wake too early or too late shows.
        for (double second = 0; second < example.steppedFor; ++second)
            executor.advance(Seconds{1});
        EXPECT_EQ(seen.wakes, example.wakes);
        EXPECT_EQ(executor.pendingTimers(), 1u);  // the next wait
        EXPECT_FALSE(seen.ended);
    }
}

TEST_F(SleepTest, AStoppedTokenAnswersFalseAtOnceWithoutATimer) {
    stop.request_stop();
    spawn(executor, sleepOnce(&executor, Seconds{180}, stop.get_token(), &seen));
    // The task still starts through a post, so it needs this run, but the clock does not move and
    // the wake is recorded at 0 s.
    executor.runUntilIdle();
    EXPECT_EQ(seen.answers, std::vector<bool>{false});
    EXPECT_EQ(seen.wakes, std::vector<double>{0});
    EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(SleepTest, AStopDuringTheWaitResumesThroughAPostAndRemovesTheTimer) {
    spawn(executor, sleepOnce(&executor, Seconds{180}, stop.get_token(), &seen));
    // Also starts the task: its post runs before time moves, so the timer is due at 180 s and is
    // still pending at 30 s.
    executor.advance(Seconds{30});
    ASSERT_EQ(executor.pendingTimers(), 1u);

    stop.request_stop();
    EXPECT_FALSE(seen.ended);  // never inside request_stop()
    // The timer outlasts request_stop() as well; it is removed only when the executor runs next.
    EXPECT_EQ(executor.pendingTimers(), 1u);
    executor.runUntilIdle();
    EXPECT_EQ(seen.answers, std::vector<bool>{false});
    EXPECT_EQ(seen.wakes, std::vector<double>{30});
    EXPECT_EQ(executor.pendingTimers(), 0u);

    executor.advance(Seconds{600});  // the cancelled timer never fires later
    EXPECT_EQ(seen.answers.size(), 1u);
}

TEST_F(SleepTest, AStopFromAnotherThreadEndsACancelledLoop) {
    spawn(executor, refreshLoop(&executor, stop.get_token(), &seen));
    // Two rounds end at 180 and 360 s, and the loop is left in its third sleep, which the stop
    // then has to end.
    executor.advance(Seconds{360});
    EXPECT_EQ(seen.wakes, (std::vector<double>{180, 360}));

    std::thread([&] { stop.request_stop(); }).join();
    EXPECT_TRUE(executor.runPosted(Seconds{5}));
    EXPECT_TRUE(seen.ended);  // the loop stopped on false instead of spinning
    EXPECT_EQ(seen.wakes.size(), 2u);
    EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(SleepTest, ATimerDueTogetherWithAStopResumesTheTaskOnce) {
    spawn(executor, sleepOnce(&executor, Seconds{10}, stop.get_token(), &seen));
    executor.runUntilIdle();
    // Moves the clock alone, without running anything. The timer is then due but has not fired
    // when the stop arrives, so the next run finds both ready. The test leaves open which of them
    // wins and checks only that the task resumes once.
    executor.fakeClock().advance(Seconds{10});
    stop.request_stop();  // posts the cancellation after the timer became due
    executor.runUntilIdle();
    EXPECT_EQ(seen.answers.size(), 1u);
    EXPECT_TRUE(seen.ended);
}

TEST(SleepDeathTest, ASleepOnAnotherExecutorStopsTheProgram) {
    // This style starts the test program afresh for the child process instead of only forking it,
    // which matters once other tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ManualExecutor executor;
            ManualExecutor other;
            Seen seen{executor.clock().now()};
            spawn(executor, sleepOnce(&other, Seconds{1}, {}, &seen));
            executor.runUntilIdle();
        },
        "a task sleeps on its own executor");
}

}  // namespace
}  // namespace cobaltine
