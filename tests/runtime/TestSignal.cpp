/*
 * Checks the three ways a wait on a Signal can end: true by notify(), false by its stop token or
 * by its deadline. Each test spawns waitOnce(), runs the executor until the task is suspended in
 * the wait, triggers an ending, and runs the executor again, because the task resumes through a
 * post. The outcome travels through a shared Answer that stays empty as long as the task waits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/Signal.h"
#include "runtime/Task.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

// What one wait answered, none while it waits.
using Answer = std::shared_ptr<std::optional<bool>>;

// The signal is only pointed to, while the answer is shared, so test and task can each hold it for
// as long as they need. An empty answer means still waiting, which a plain bool could not tell
// from false.
Task<void> waitOnce(Signal* signal, std::stop_token token,
                    std::optional<MonotonicClock::TimePoint> until, Answer answer) {
    const bool woken = co_await signal->wait(std::move(token), until);
    *answer = woken;
}

Answer answer() {
    return std::make_shared<std::optional<bool>>();
}

TEST(Signal, NotifyWakesEveryTaskWaitingThenThroughAPost) {
    ManualExecutor executor;
    Signal signal(executor);
    const std::vector<Answer> first{answer(), answer()};
    for (const Answer& each : first)
        spawn(executor, waitOnce(&signal, {}, std::nullopt, each));
    // A spawned task starts through a post. Without this run neither task would be waiting yet,
    // and the notify below would find nobody.
    executor.runUntilIdle();

    signal.notify();
    // The notifier goes on undisturbed: nobody resumed inside the call.
    for (const Answer& each : first)
        EXPECT_FALSE(each->has_value());
    // A task that begins waiting after the call waits for the next one.
    const Answer later = answer();
    // This task's start and the wakes of the first two run in the same drain below. It still ends
    // up waiting, which shows that a notify is not remembered for those who come later.
    spawn(executor, waitOnce(&signal, {}, std::nullopt, later));
    executor.runUntilIdle();
    for (const Answer& each : first)
        EXPECT_EQ(*each, std::optional(true));
    EXPECT_FALSE(later->has_value());

    signal.notify();
    executor.runUntilIdle();
    EXPECT_EQ(*later, std::optional(true));
}

TEST(Signal, AWaitEndsFalseOnItsTokenOrItsTime) {
    const struct {
        const char* name;
        bool isStoppedBefore;
        bool isStoppedDuring;
        std::optional<double> within;
        double advanced;
        std::optional<bool> expected;  // none: still waiting
    } cases[] = {
        {"stopped before", true, false, std::nullopt, 0, false},
        {"stopped while waiting, from another thread", false, true, std::nullopt, 0, false},
        {"the time passed", false, false, 2.0, 2.0, false},
        {"the time not yet passed", false, false, 2.0, 1.9, std::nullopt},
        {"no time given", false, false, std::nullopt, 600, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ManualExecutor executor;
        Signal signal(executor);
        std::stop_source stop;
        if (example.isStoppedBefore) stop.request_stop();
        std::optional<MonotonicClock::TimePoint> until;
        if (example.within)
            until = MonotonicClock::deadline(executor.clock().now(), Seconds{*example.within});
        const Answer got = answer();
        spawn(executor, waitOnce(&signal, stop.get_token(), until, got));
        executor.runUntilIdle();
        // Joined at once, so the stop was fully requested on the other thread before the clock
        // moves.
        if (example.isStoppedDuring) std::thread([&] { stop.request_stop(); }).join();
        executor.advance(Seconds{example.advanced});
        executor.runUntilIdle();
        EXPECT_EQ(*got, example.expected);
        // The cases that expect no answer are done here: 1.9 s of a 2 s limit, or 600 s without a
        // limit, leave the task waiting.
        if (!example.expected) continue;
        // Ended once: a later notify or time finds nothing to wake.
        EXPECT_EQ(executor.pendingTimers(), 0u);
        signal.notify();
        executor.advance(Seconds{600});
        EXPECT_EQ(*got, example.expected);
    }
}

TEST(Signal, AWaiterOutlivesItsSignalAndEndsOnItsToken) {
    ManualExecutor executor;
    std::stop_source stop;
    const Answer got = answer();
    {
        // The inner scope destroys the signal while the task is still suspended in its wait, so
        // the token is what remains to end it.
        Signal signal(executor);
        spawn(executor, waitOnce(&signal, stop.get_token(), std::nullopt, got));
        executor.runUntilIdle();
    }
    stop.request_stop();
    executor.runUntilIdle();
    EXPECT_EQ(*got, std::optional(false));
}

}  // namespace
}  // namespace cobaltine
