/*
 * Checks the executor that owns a real thread: posts, timers and watched descriptors are all
 * served there. The tests set up and read shared data through sync(), which runs a job on that
 * thread and waits for its result, so plain vectors and counters need no lock. Since real time
 * passes here, the waits for an expected event are bounded at 10 s, and the timing checks use
 * lower bounds only. The last tests cover sync() itself.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "runtime/JobQueue.h"
#include "runtime/Sync.h"
#include "runtime/ThreadExecutor.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {
namespace {

TEST(ThreadExecutor, RunsPostsInOrderOnItsNamedThread) {
    ThreadExecutor executor(".bluetooth");
    EXPECT_EQ(executor.label(), "org.cobaltine.Cobaltine.bluetooth");
    std::vector<int> order;
    for (int index = 0; index < 20; ++index)
        executor.post([&order, index] { order.push_back(index); });
    // Queued behind the 20 posts, so once it returns they have all run and order can be read from
    // this thread.
    const auto [name, current] = sync(executor, [&executor] {
        // Linux limits a thread name to 16 bytes with its terminator. The 33 characters of the
        // label do not fit, which is why the name is compared with threadName() and not with the
        // label.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::pair{std::string(buffer), executor.isCurrent()};
    });
    EXPECT_EQ(name, JobQueue::threadName(executor.label()));
    EXPECT_TRUE(current);
    EXPECT_FALSE(executor.isCurrent());
    // Stops the test on a wrong size, before the loop below indexes past the end.
    ASSERT_EQ(order.size(), 20u);
    for (int index = 0; index < 20; ++index)
        EXPECT_EQ(order[index], index);
}

TEST(ThreadExecutor, FiresTimersInDeadlineOrderOnTheSystemClock) {
    ThreadExecutor executor(".timers");
    std::vector<int> fired;
    std::promise<void> last;
    const auto start = executor.clock().now();
    // Setting all the timers in one job keeps the thread busy until the cancel is done, so none
    // can fire in between. They are set out of order, for 60, 20, 30 and 40 ms, to show that the
    // deadline decides.
    sync(executor, [&] {
        using std::chrono::milliseconds;
        (void)executor.setTimer(start + milliseconds(60), [&] {
            fired.push_back(3);
            last.set_value();
        });
        (void)executor.setTimer(start + milliseconds(20), [&] { fired.push_back(1); });
        const auto dropped =
            executor.setTimer(start + milliseconds(30), [&] { fired.push_back(9); });
        (void)executor.setTimer(start + milliseconds(40), [&] { fired.push_back(2); });
        executor.cancelTimer(dropped);
    });
    ASSERT_EQ(last.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_GE(executor.clock().now() - start, std::chrono::milliseconds(60));
    // Expects no 9, the value of the timer cancelled before its 30 ms were up.
    EXPECT_EQ(sync(executor, [&] { return fired; }), (std::vector<int>{1, 2, 3}));
}

TEST(ThreadExecutor, DestroyedWithTimersPendingRunsNone) {
    // Shared with the callback, so the flag would still exist if the timer fired after the
    // executor's end.
    auto ran = std::make_shared<bool>(false);
    {
        ThreadExecutor executor(".pending");
        sync(executor, [&] {
            (void)executor.setTimer(executor.clock().now() + std::chrono::milliseconds(20),
                                    [ran] { *ran = true; });
        });
    }
    // Waits well past the 20 ms deadline, so a timer that survived the executor would have had
    // time to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(*ran);
}

// A watched pipe: each byte written wakes the thread, which reads it; the interest, asked again
// before every wait, stops asking for input after the second byte and asks for a deadline instead,
// then, once that deadline was served, for nothing, so the test's unwatch may come at any time.
TEST(ThreadExecutor, WatchServesADescriptorAndAsksItsInterestBeforeEachWait) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ThreadExecutor executor(".watch");
    std::vector<short> ready;  // revents per call, 0 for a deadline
    int asked = 0;
    std::promise<void> done;
    const auto id = sync(executor, [&] {
        return executor.watch(
            ends[0],
            [&]() -> ThreadExecutor::Interest {
                // Follows the number of calls served: with 0 or 1 it asks for input, with 2 for a
                // deadline 10 ms ahead, with 3 for nothing.
                ++asked;
                if (ready.size() < 2) return {.events = POLLIN};
                if (ready.size() >= 3) return {};
                return {.events = 0,
                        .deadline = executor.clock().now() + std::chrono::milliseconds(10)};
            },
            [&](short revents) {
                ready.push_back(revents);
                // A deadline calls with revents 0. Reading then would block the executor's thread,
                // as the pipe is empty.
                if (revents & POLLIN) {
                    char byte = 0;
                    EXPECT_EQ(::read(ends[0], &byte, 1), 1);
                }
                if (ready.size() == 3) done.set_value();
            });
    });
    ASSERT_EQ(::write(ends[1], "a", 1), 1);
    // Both bytes may be in the pipe before the thread wakes. Each call reads one, and the other
    // keeps the pipe readable for the next wait.
    ASSERT_EQ(::write(ends[1], "b", 1), 1);
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Done on the executor's thread and before the pipe is closed, so the thread no longer waits
    // on a descriptor whose number could be reused.
    sync(executor, [&] { executor.unwatch(id); });
    const auto seen = sync(executor, [&] { return std::pair{ready, asked}; });
    ASSERT_EQ(seen.first.size(), 3u);
    EXPECT_TRUE(seen.first[0] & POLLIN);
    EXPECT_EQ(seen.first[2], 0);
    // At least one question came before each of the three calls; extra wakes, such as those for
    // sync(), may add more.
    EXPECT_GE(seen.second, 3);
    // Unwatched, a further byte is never served.
    ASSERT_EQ(::write(ends[1], "c", 1), 1);
    executor.post([] {});
    EXPECT_EQ(sync(executor, [&] { return ready.size(); }), 3u);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(Sync, ReturnsTheJobsValueFromAnotherThread) {
    ManualExecutor executor;
    EXPECT_TRUE(executor.isCurrent());
    // The job needs a second thread to ask for it: sync() blocks there until this thread runs the
    // job in runPosted(). Calling answer.get() first would wait forever.
    auto answer = std::async(std::launch::async, [&] { return sync(executor, [] { return 42; }); });
    ASSERT_TRUE(executor.runPosted(Seconds{10}));
    EXPECT_EQ(answer.get(), 42);
}

// The inner sync() would wait for a job that can start only after the outer one ends, so the
// program stops with a message instead of hanging.
TEST(SyncDeathTest, StopsTheProgramOnTheExecutorsOwnThread) {
    EXPECT_DEATH(
        {
            ThreadExecutor executor(".self");
            sync(executor, [&executor] { sync(executor, [] {}); });
        },
        "would wait for itself");
}

}  // namespace
}  // namespace cobaltine
