/*
 * Exercises a worker that runs posted jobs one after another on a thread of its own. Tests post
 * jobs, then use sync or a successful stop as the barrier after which results written by the jobs
 * can be read without a lock. Latches hold a job in place where a test needs a busy or hung
 * worker. The death tests cover the misuses that end the program: waiting for oneself and letting
 * an exception out of a job.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "peripherals/contract/JobCancellation.h"
#include "runtime/DeviceWorker.h"

namespace cobaltine {
namespace {

TEST(DeviceWorker, RunsJobsInOrderOnOneThread) {
    DeviceWorker worker(".channel");
    EXPECT_EQ(worker.label(), "org.cobaltine.Cobaltine.channel");
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int index = 0; index < 50; ++index)
        worker.post([&, index] {
            order.push_back(index);
            threads.push_back(std::this_thread::get_id());
        });
    // This job queues behind the fifty others, so its return means they have finished and the two
    // vectors are no longer being written.
    const auto workerThread = worker.sync([] { return std::this_thread::get_id(); });
    EXPECT_NE(workerThread, std::this_thread::get_id());
    ASSERT_EQ(order.size(), 50u);
    for (int index = 0; index < 50; ++index) {
        EXPECT_EQ(order[index], index);
        EXPECT_EQ(threads[index], workerThread);
    }
}

TEST(DeviceWorker, NamesItsThreadWithTheLabelsTail) {
    // A Linux thread name holds 15 bytes, so longer labels keep their last 15. In the accented
    // label that cut lands on \xa9, the second byte of a character; skipping it leaves 14 bytes.
    const struct {
        std::string_view label;
        std::string name;
    } cases[] = {
        {"org.cobaltine.Cobaltine.channel", "baltine.channel"},
        {"org.cobaltine.Cobaltine.hid.usage-feature", "d.usage-feature"},
        {"short.label", "short.label"},
        // Never starts inside a character: the cut moves past its continuation bytes.
        {"org.cobaltine.Cobaltine.caf\xc3\xa9-monitor.abcde", "-monitor.abcde"},
    };
    for (const auto& example : cases)
        EXPECT_EQ(JobQueue::threadName(example.label), example.name) << example.label;

    DeviceWorker worker(".channel");
    const std::string name = worker.sync([] {
        // Room for 15 name bytes and the terminating zero.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(name, "baltine.channel");
}

TEST(DeviceWorker, EveryJobSeesItsOwnCancellation) {
    DeviceWorker worker(".device");
    std::stop_source stopped;
    stopped.request_stop();
    std::vector<bool> seen;
    // A token that is already stopped does not keep the job from running; the job merely sees
    // itself as cancelled. The next job, posted without a token, must not inherit that state.
    worker.post([&] { seen.push_back(jobCancelled()); }, stopped.get_token());
    worker.post([&] { seen.push_back(jobCancelled()); });
    worker.sync([] {});
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(jobCancelled());  // outside every job
}

TEST(DeviceWorker, StopLetsQueuedJobsFinishAndTakesNoNewOnes) {
    DeviceWorker worker(".device");
    std::latch release(1);
    std::vector<int> ran;
    worker.post([&] { release.wait(); });
    worker.post([&] { ran.push_back(1); });
    worker.post([&] { ran.push_back(2); });
    release.count_down();
    // True means that the thread finished within the bound, so `ran` can be read directly below.
    EXPECT_TRUE(worker.stop(Seconds{5}));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(worker.post([&] { ran.push_back(3); }));
    EXPECT_EQ(ran.size(), 2u);
}

TEST(DeviceWorker, AHungJobBlocksNeitherOtherWorkersNorStopBeyondItsBound) {
    // The job holds its own share of the latch, which therefore stays valid for as long as the job
    // may wait on it.
    auto release = std::make_shared<std::latch>(1);
    DeviceWorker hung(".hung");
    DeviceWorker other(".other");
    hung.post([release] { release->wait(); });
    EXPECT_EQ(other.sync([] { return 7; }), 7);

    const auto clock = MonotonicClock::system();
    const auto started = clock->now();
    EXPECT_FALSE(hung.stop(Seconds{0.05}));
    const auto waited = std::chrono::duration_cast<Seconds>(clock->now() - started).count();
    // The lower bound shows that stop really waited; the upper one is loose to allow for a slow
    // machine, yet far below a hang.
    EXPECT_GE(waited, 0.05);
    EXPECT_LT(waited, 2.0);
    // The thread ends on its own once its job does.
    release->count_down();
    // A stop that timed out can be repeated, and succeeds once the job has returned.
    EXPECT_TRUE(hung.stop(Seconds{5}));
}

TEST(DeviceWorker, ReleasedOnItsOwnThreadItNeverJoinsItself) {
    auto worker = std::make_shared<DeviceWorker>(".device");
    std::promise<void> released;
    auto done = released.get_future();
    // The capture is by reference, so the reset empties the test's own pointer and runs the
    // destructor on the worker's thread. A join there would wait for itself. The promise is
    // fulfilled after the reset, so the future also shows that the destructor returned.
    worker->post([&worker, &released] {
        worker.reset();  // the last owner lets go inside the worker's own job
        released.set_value();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(worker, nullptr);
}

TEST(DeviceWorkerDeathTest, SyncOnItsOwnThreadStopsTheProgram) {
    // The threadsafe style runs the statement in a freshly started process instead of a bare fork,
    // which matters because the statement starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DeviceWorker worker(".device");
            worker.sync([&worker] { worker.sync([] {}); });
        },
        "sync on a worker's own thread");
}

TEST(DeviceWorkerDeathTest, AnExceptionEscapingAJobStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stop keeps the child process alive until the worker has reached the throwing job. The
    // message must carry both the worker's label and the exception's text.
    EXPECT_DEATH(
        {
            DeviceWorker worker(".channel");
            worker.post([] { throw std::runtime_error("bad reply"); });
            worker.stop(Seconds{5});
        },
        "exception escaped a job of org.cobaltine.Cobaltine.channel: bad reply");
}

}  // namespace
}  // namespace cobaltine
