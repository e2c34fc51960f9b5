/*
 * Drives QtExecutor on a real Qt event loop: jobs, timers and coroutine tasks are queued first,
 * and the test then pumps events to let them run. The tests wait with runEventsUntil for an
 * expected number of results and then compare what the callbacks recorded and in what order.
 * Callbacks append to the tests' plain vectors without a lock, which works only because they run
 * on the thread that pumps. The last test reverses the pattern: it destroys the executor before
 * pumping and expects nothing to run.
 */
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/QtExecutor.h"
#include "runtime/Sleep.h"
#include "runtime/Task.h"

namespace cobaltine {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds or a real-time limit passes.
template <class Done>
bool runEventsUntil(Done done, std::chrono::milliseconds limit = 2s) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the time, so a result that arrives in the last turn still
    // counts even when that turn overran the limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // The 5 ms bounds one turn, so a steady stream of events cannot keep the loop from testing
        // its condition and the limit.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void runEventsFor(std::chrono::milliseconds span) {
    // The condition never holds, so the whole span is spent pumping; the false that comes back is
    // expected and dropped.
    runEventsUntil([] { return false; }, span);
}

TEST(QtExecutor, PostsFromAnyThreadRunOnTheGuiThreadInTheOrderPosted) {
    QtExecutor executor;
    std::vector<int> ran;
    bool onGuiThread = true;
    auto record = [&](int value) {
        return [&, value] {
            // Once false the flag stays false, so a single job on a wrong thread is still seen at
            // the end.
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            ran.push_back(value);
        };
    };
    executor.post(record(-1));
    std::thread other([&] {
        for (int i = 0; i < 300; ++i)
            executor.post(record(i));
    });
    // Joining before the last post fixes the order between the two threads. No events are pumped
    // until then, so all 302 jobs (1 + 300 + 1) wait in the queue together.
    other.join();
    // Posted after the other thread's posts: runs after all of them.
    executor.post(record(1000));
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() == 302; }));
    ASSERT_EQ(ran.front(), -1);
    // The job posted before the thread started holds index 0, so value i is expected at index i +
    // 1.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(ran[std::size_t(i) + 1], i);
    EXPECT_EQ(ran.back(), 1000);
    EXPECT_TRUE(onGuiThread);
}

TEST(QtExecutor, TimersFireInDeadlineOrderNotBeforeTheirDeadlineAndNotWhenCancelled) {
    QtExecutor executor;
    auto start = executor.clock().now();
    std::vector<std::pair<char, MonotonicClock::TimePoint>> fired;
    auto at = [&](char name, std::chrono::milliseconds after) {
        // Deadlines count from one shared start, not from the moment each timer is set, so delays
        // between the calls cannot change their order.
        return executor.setTimer(start + after, [&, name, deadline = start + after] {
            fired.emplace_back(name, deadline);
            EXPECT_GE(executor.clock().now(), deadline) << name;
        });
    };
    at('c', 40ms);
    at('a', 10ms);
    auto cancelled = at('x', 20ms);
    at('b', 30ms);
    executor.cancelTimer(cancelled);
    executor.cancelTimer(cancelled);  // a second cancel is ignored
    ASSERT_TRUE(runEventsUntil([&] { return fired.size() == 3; }));
    // The cancelled 20 ms deadline lies before the last one at 40 ms; the extra 30 ms gives a
    // wrongly kept timer time to add a fourth entry.
    runEventsFor(30ms);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].first, 'a');
    EXPECT_EQ(fired[1].first, 'b');
    EXPECT_EQ(fired[2].first, 'c');
}

// Timers set after a stall, their deadlines already past, still fire in deadline order, as they
// do on a busy machine where the thread is held up between them. They used to fire in the order
// their Qt timers were started.
TEST(QtExecutor, TimersWhoseDeadlinesPassedWhileTheyWereSetFireInDeadlineOrder) {
    QtExecutor executor;
    const auto start = executor.clock().now();
    std::vector<char> fired;
    auto at = [&](char name, std::chrono::milliseconds after) {
        (void)executor.setTimer(start + after, [&, name] { fired.push_back(name); });
    };
    at('c', 40ms);
    // Sleeping pumps no events, so 'c' (40 ms) is overdue but has not fired when 'a' (10 ms) and
    // 'b' (30 ms) are set at 60 ms. Setting order would give c, a, b; deadline order gives a, b,
    // c.
    std::this_thread::sleep_until(start + 60ms);
    at('a', 10ms);
    at('b', 30ms);
    ASSERT_TRUE(runEventsUntil([&] { return fired.size() == 3; }));
    EXPECT_EQ(fired, (std::vector<char>{'a', 'b', 'c'}));
}

TEST(QtExecutor, ATimerSetByATimerAndAPastDeadline) {
    QtExecutor executor;
    std::vector<int> ran;
    (void)executor.setTimer(executor.clock().now() - 1s, [&] {
        // The inner timer is set while the outer one is still firing, so the executor must accept
        // new timers from inside a callback.
        ran.push_back(1);
        (void)executor.setTimer(executor.clock().now() + 5ms, [&] { ran.push_back(2); });
    });
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// Records the answer of each sleep: true when the span ran out, false when the token stopped it.
// The first answer does not end the task, so a stopped task still gives two. The executor and the
// vector are held by reference and pointer and must outlive its running.
Task<void> sleepTwice(Executor& executor, Seconds span, std::stop_token token,
                      std::vector<bool>* answers) {
    const bool first = co_await sleep(executor, span, token);
    answers->push_back(first);
    const bool second = co_await sleep(executor, span, token);
    answers->push_back(second);
}

TEST(QtExecutor, RunsTheRuntimesTasksAndTheirCancellableSleeps) {
    QtExecutor executor;
    std::vector<bool> short_;
    std::vector<bool> cancelled;
    std::stop_source stop;
    spawn(executor, sleepTwice(executor, Seconds{0.005}, {}, &short_));
    // 180 s is far beyond the 2 s limit of runEventsUntil, so this task can finish in time only
    // through the stop. Its second sleep starts with the token already stopped and must answer
    // false as well.
    spawn(executor, sleepTwice(executor, Seconds{180}, stop.get_token(), &cancelled));
    ASSERT_TRUE(runEventsUntil([&] { return short_.size() == 2; }));
    EXPECT_EQ(short_, (std::vector<bool>{true, true}));
    EXPECT_TRUE(cancelled.empty());
    stop.request_stop();
    ASSERT_TRUE(runEventsUntil([&] { return cancelled.size() == 2; }));
    EXPECT_EQ(cancelled, (std::vector<bool>{false, false}));
}

TEST(QtExecutor, NothingRunsAfterTheExecutorIsGone) {
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        // No events are pumped inside this block, so the post, both timers and the sleeping task
        // are all still pending when the executor is destroyed.
        QtExecutor executor;
        executor.post([ran] { ++*ran; });
        (void)executor.setTimer(executor.clock().now(), [ran] { ++*ran; });
        (void)executor.setTimer(executor.clock().now() + 10ms, [ran] { ++*ran; });
        std::vector<bool> answers;
        spawn(executor, sleepTwice(executor, Seconds{0.005}, {}, &answers));
    }
    // 30 ms outlasts the 10 ms timer and the 5 ms sleep, so anything that survived the executor
    // would have shown itself by now.
    runEventsFor(30ms);
    EXPECT_EQ(*ran, 0);
    EXPECT_EQ(ran.use_count(), 1);  // the dropped jobs released what they held
}

}  // namespace
}  // namespace cobaltine
