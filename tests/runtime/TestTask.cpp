/*
 * Checks how coroutine tasks start, chain and fail. A spawned task is lazy and runs only when the
 * executor does; awaiting another task yields its value, whether that one finishes at once or
 * sleeps first. An exception that leaves a spawned task ends the program.
 */
#include <gtest/gtest.h>

#include <vector>

#include <stdexcept>

#include "runtime/Sleep.h"
#include "runtime/Task.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

Task<int> finished(int value) {
    co_return value;
}

Task<void> sumOf(int count, long* total) {
    // Each awaited task finishes without waiting, so all 10000 rounds run in one go. If every
    // resume nested inside the last, the stack would grow with the count.
    for (int index = 0; index < count; ++index)
        *total += co_await finished(index);
}

TEST(Task, AwaitsFinishedTasksWithoutGrowingTheStack) {
    ManualExecutor executor;
    long total = 0;
    spawn(executor, sumOf(10000, &total));
    EXPECT_EQ(total, 0);  // lazy: starts through a post
    executor.runUntilIdle();
    EXPECT_EQ(total, 10000L * 9999 / 2);
}

Task<int> later(Executor* executor, int value) {
    co_await sleep(*executor, Seconds{1}, {});
    co_return value * 2;
}

Task<void> chain(Executor* executor, std::vector<int>* seen) {
    seen->push_back(co_await finished(1));
    seen->push_back(co_await later(executor, 2));
    seen->push_back(co_await finished(3));
}

TEST(Task, AnAwaitedTaskThatSuspendsResumesItsAwaiterWhenItFinishes) {
    ManualExecutor executor;
    std::vector<int> seen;
    spawn(executor, chain(&executor, &seen));
    // Stops inside later(), which sleeps 1 s; the 4 and the 3 follow only after the advance.
    executor.runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{1});
    executor.advance(Seconds{1});
    EXPECT_EQ(seen, (std::vector<int>{1, 4, 3}));
}

Task<void> throws() {
    throw std::runtime_error("device said no");
    // Never reached, but it makes the function a coroutine. Without it the exception would leave
    // the plain call, before spawn() got a task.
    co_return;
}

TEST(TaskDeathTest, AnExceptionEscapingATaskStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ManualExecutor executor;
            spawn(executor, throws());
            executor.runUntilIdle();
        },
        "exception escaped a task: device said no");
}

}  // namespace
}  // namespace cobaltine
