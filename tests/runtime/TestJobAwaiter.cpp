/*
 * Checks that a task can await a job on another thread and still resume on the thread that runs
 * its executor. The test thread drives a ManualExecutor: tasks are spawned on it, their jobs go to
 * a DeviceWorker or off the main thread, and results come back when the executor is run again.
 * Flags and counters live in the test and are reached through pointers, so they must outlive the
 * tasks. Because jobs run in real time, tests wait for them with runUntil, while sleeps follow the
 * executor's own clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "peripherals/contract/JobCancellation.h"
#include "runtime/JobAwaiter.h"
#include "runtime/LogCapture.h"
#include "runtime/NextAwaiter.h"
#include "runtime/Sleep.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

// A default thread ID matches no thread and a value of 0 means not yet resumed, so the jobs here
// return nonzero numbers.
struct Threads {
    std::thread::id job;
    std::thread::id resumed;
    int value = 0;
};

Task<void> readOnDevice(DeviceWorker* worker, Threads* seen) {
    auto job = [seen] {
        seen->job = std::this_thread::get_id();
        return 42;
    };
    // The value and the resuming thread are written in the same resumption on the executor's
    // thread, so a test that sees the value can read both.
    seen->value = co_await onDevice(*worker, std::move(job));
    seen->resumed = std::this_thread::get_id();
}

Task<void> openOffMain(Threads* seen) {
    auto job = [seen] {
        seen->job = std::this_thread::get_id();
        return 7;
    };
    seen->value = co_await offMain(std::move(job));
    seen->resumed = std::this_thread::get_id();
}

TEST(JobAwaiter, TheJobRunsElsewhereAndTheTaskResumesOnTheExecutorsThread) {
    DeviceWorker worker(".device");
    const struct {
        const char* name;
        // A plain function pointer, which a lambda without captures can convert to; the offMain
        // case ignores the worker it is given.
        Task<void> (*flow)(DeviceWorker*, Threads*);
        int value;
    } cases[] = {
        {"onDevice", readOnDevice, 42},
        {"offMain", [](DeviceWorker*, Threads* seen) { return openOffMain(seen); }, 7},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ManualExecutor executor;
        Threads seen;
        spawn(executor, example.flow(&worker, &seen));
        ASSERT_TRUE(executor.runUntil([&] { return seen.value != 0; }, Seconds{5}));
        EXPECT_EQ(seen.value, example.value);
        // The test thread runs the executor, so the job must have been elsewhere and the
        // resumption must be here.
        EXPECT_NE(seen.job, std::this_thread::get_id());
        EXPECT_EQ(seen.resumed, std::this_thread::get_id());
    }
}

TEST(JobAwaiter, AStoppedWorkerTakesNoJobAndTheRefusalIsLogged) {
    LogCapture log;
    ManualExecutor executor;
    DeviceWorker worker(".device");
    EXPECT_TRUE(worker.stop(Seconds{5}));
    Threads seen;
    spawn(executor, readOnDevice(&worker, &seen));
    // Nothing will arrive from a stopped worker, so running until idle is enough. The task stays
    // suspended rather than resuming with an error.
    executor.runUntilIdle();
    EXPECT_EQ(seen.value, 0);
    EXPECT_EQ(seen.resumed, std::thread::id());  // waits until its executor ends
    EXPECT_EQ(
        log.messages("runtime"),
        std::vector<std::string>{"org.cobaltine.Cobaltine.device is stopped and took no job"});
}

// A long device operation that checks its job's cancellation between steps, as a table scan does.
Task<void> scan(DeviceWorker* worker, std::latch* started, int* steps) {
    // The latch opens before the loop, so the test can request the stop knowing that the job has
    // begun.
    auto job = [started] {
        started->count_down();
        int done = 0;
        while (!jobCancelled()) {
            ++done;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done;
    };
    *steps = co_await onDevice(*worker, std::move(job));
}

TEST(JobAwaiter, TheJobCarriesTheAwaitingTasksToken) {
    ManualExecutor executor;
    DeviceWorker worker(".device");
    std::stop_source stop;
    std::latch started(1);
    // The count may truly be 0 if the stop is seen before the first step, so -1 marks a task that
    // has not resumed.
    int steps = -1;
    spawn(executor, scan(&worker, &started, &steps), stop.get_token());
    // The task must run up to its await before the test blocks on the latch, because this same
    // thread drives the executor and nobody else would post the job.
    executor.runUntilIdle();
    started.wait();
    stop.request_stop();
    EXPECT_TRUE(executor.runUntil([&] { return steps >= 0; }, Seconds{5}));
}

Task<void> hangOnDevice(DeviceWorker* worker, std::shared_ptr<std::latch> release, bool* resumed) {
    auto job = [release] { release->wait(); };
    co_await onDevice(*worker, std::move(job));
    *resumed = true;
}

Task<void> tick(Executor* executor, int* ticks) {
    for (;;) {
        // A false result ends the loop; otherwise a new sleep starts from the current time of the
        // executor.
        const bool passed = co_await sleep(*executor, Seconds{1}, {});
        if (!passed) break;
        ++*ticks;
    }
}

TEST(JobAwaiter, AHungJobBlocksNeitherTheExecutorNorOtherWorkers) {
    ManualExecutor executor;
    auto release = std::make_shared<std::latch>(1);
    DeviceWorker hung(".hung");
    DeviceWorker other(".other");
    bool hungResumed = false;
    Threads seen;
    int ticks = 0;
    spawn(executor, hangOnDevice(&hung, release, &hungResumed));
    spawn(executor, readOnDevice(&other, &seen));
    spawn(executor, tick(&executor, &ticks));
    // The sleeps end at 1, 2 and 3 seconds, and a fourth is left waiting. The clock moves on
    // although one task is stuck behind the hung worker.
    executor.advance(Seconds{3});
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(executor.runUntil([&] { return seen.value == 42; }, Seconds{5}));
    EXPECT_FALSE(hungResumed);
    release->count_down();
    EXPECT_TRUE(executor.runUntil([&] { return hungResumed; }, Seconds{5}));
}

// Counts its live copies, so a test sees whether a result was dropped.
struct Counted {
    // The counter is atomic because results are made on the worker's thread while the test reads
    // it from its own.
    explicit Counted(std::atomic<int>* live) : live(live) { ++*live; }
    // A move also counts up, since the moved-from object still runs its destructor: one
    // construction and one move give 2 up and 2 down, back to 0.
    Counted(Counted&& other) noexcept : live(other.live) { ++*live; }
    Counted(const Counted&) = delete;
    ~Counted() { --*live; }
    std::atomic<int>* live;
};

Task<void> awaitLateResult(DeviceWorker* worker, std::shared_ptr<std::latch> release,
                           std::atomic<int>* live, bool* resumed) {
    auto job = [release, live] {
        release->wait();
        return Counted(live);
    };
    auto result = co_await onDevice(*worker, std::move(job));
    *resumed = true;
}

Task<void> sleepThenMark(Executor* executor, bool* resumed) {
    co_await sleep(*executor, Seconds{60}, {});
    *resumed = true;
}

// The stream is taken by value, so the task's frame owns it and destroying the task ends the
// stream.
Task<void> awaitStream(AsyncStream<int> stream, bool* resumed) {
    auto value = co_await next(stream, {});
    (void)value;
    *resumed = true;
}

TEST(Executor, DestroyedWhileTasksWaitNothingResumesAndLateResultsAreDropped) {
    DeviceWorker worker(".device");
    auto release = std::make_shared<std::latch>(1);
    // The counter sits outside the executor's scope because the job writes to it after the
    // executor is gone.
    std::atomic<int> live = 0;
    bool sleeper = false;
    bool deviceAwaiter = false;
    bool reader = false;
    auto [stream, producer] = AsyncStream<int>::make();
    {
        ManualExecutor executor;
        spawn(executor, sleepThenMark(&executor, &sleeper));
        spawn(executor, awaitLateResult(&worker, release, &live, &deviceAwaiter));
        spawn(executor, awaitStream(std::move(stream), &reader));
        // Lets the three tasks reach their waits, while 30 of the sleeper's 60 seconds keep it
        // asleep.
        executor.advance(Seconds{30});
    }
    // The job still runs; its result has nobody to go to.
    release->count_down();
    // Queued behind the late job, so the job has finished when this returns and the count can be
    // checked.
    worker.sync([] {});
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(producer.yield(1));  // the reader's stream ended with its task
    EXPECT_FALSE(sleeper);
    EXPECT_FALSE(deviceAwaiter);
    EXPECT_FALSE(reader);
}

}  // namespace
}  // namespace cobaltine
